// The run plan against a real repository: run ids, expansion with the run
// files and report heads, their failures, selection and delta bases.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileText.h"
#include "PlanFixture.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/run/plan/Work.h"
#include "support/RepositoryTestSupport.h"

namespace {

// Candidate names in plan order.
std::vector<std::string> candidateNames(const Work& work)
{
    std::vector<std::string> names;
    for (const Work::Candidate& candidate : work.getCandidates())
        names.push_back(candidate.first.getName());
    return names;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    // A failing stat counts as not a directory.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the lines appear in the text in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& lines, std::string* missing)
{
    // Each search starts where the previous match ended, so the lines must occur in this order
    // without overlapping. The first line not found is written to *missing.
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line, at);
        if (at == std::string::npos) {
            *missing = line;
            return false;
        }
        at += line.size();
    }
    return true;
}

// Returns a pointer into the plan's own candidates, so a test can change the stored pair; answers
// nullptr when no candidate has the name.
Work::Candidate* candidate(Work& work, const std::string& name)
{
    for (Work::Candidate& c : work.getCandidates())
        if (c.first.getName() == name)
            return &c;
    return nullptr;
}

} // namespace

TEST_P(PlanCases, PrepareDrawsRunIdsAndRefusesARunWithoutOne)
{
    RunOptions options;
    Work first(options);
    first.prepare("daily run");
    // Each prepare draws a fresh run id, 42 then 43. p2 and x1 are disabled, so G2 gives no
    // candidate.
    EXPECT_EQ(first.getRunId(), RunID(42, 0, 0));
    EXPECT_EQ(candidateNames(first), (std::vector<std::string>{"p1", "p3", "q1"}));
    Work second(options);
    second.prepare("daily run");
    EXPECT_EQ(second.getRunId(), RunID(43, 0, 0));

    // An unknown job gives a plan without candidates.
    Work unknown(options);
    // A job name the repository lacks still draws a run id but yields no candidates, and
    // createRunFiles then answers 3, as it does when selection leaves nothing.
    unknown.prepare("no such job");
    EXPECT_NE(unknown.getRunId().getRunId(), 0u);
    EXPECT_TRUE(unknown.getCandidates().empty());
    EXPECT_EQ(unknown.createRunFiles(), 3);

    // With RUN_KEY emptied no id can be drawn, so prepare throws and leaves run id 0 and no
    // candidates.
    ASSERT_TRUE(exec("DELETE FROM RUN_KEY"));
    Work none(options);
    EXPECT_THROW(none.prepare("daily run"), KorvessaException);
    EXPECT_EQ(none.getRunId(), RunID(0, 0, 0));
    EXPECT_TRUE(none.getCandidates().empty());
}

TEST_P(PlanCases, RunFilesNumberTheItemsAndWriteTheHeads)
{
    RunOptions options;
    // "both" gives each item an XML file name besides the binary file, and creates the XML
    // directories.
    options.setOption(RunOptions::OOSFormat, "both");
    Work work(options);
    work.prepare("daily run");
    ASSERT_EQ(work.createRunFiles(), 0);

    const std::vector<WorkItem>& items = work.getWorkItems();
    ASSERT_EQ(items.size(), 3u);
    const struct {
        RunID id;
        const char* name;
        const char* group;
    } expected[] = {{RunID(42, 1, 1), "p1", "G1"}, {RunID(42, 1, 2), "p3", "G1"}, {RunID(42, 2, 1), "q1", "G3"}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].getRunId(), expected[i].id) << i;
        EXPECT_EQ(items[i].getComparePair().getName(), expected[i].name);
        EXPECT_EQ(items[i].getGroupInfo().getStatsHandle().getName(), expected[i].group);
        EXPECT_EQ(items[i].getComparePairInfo().getStatsHandle().getRunId(), expected[i].id);
        EXPECT_EQ(items[i].getJobInfo(), work.getJobInfo());
        // The item reads the run job's options themselves.
        EXPECT_EQ(&items[i].getRunOptions(), &options);
        EXPECT_EQ(items[i].getSrcConnection().getName(), "src");
    }
    ASSERT_EQ(work.getGroupInfos().size(), 2u);
    EXPECT_EQ(work.getGroupInfos()[1].getGroupId(), groupIds_["G3"]);
    // The job statistics count all three items, and G1's statistics show its two pairs pending.
    EXPECT_EQ(work.getJobInfo().getStatsHandle().stats()->total, 3);
    EXPECT_EQ(work.getJobInfo().getStatsHandle().stats()->id, jobId_);
    EXPECT_EQ(work.getGroupInfos()[0].getStatsHandle().stats()->pending, 2);

    // Report paths run data, rpt, the job name with its blank as an underscore, then the run id
    // padded to eight digits.
    const std::string run = data() + "/rpt/daily_run/00000042";
    const std::string jobReport = run + "/daily_run.rpt";
    EXPECT_EQ(work.getJobInfo().getReportFileName(), jobReport);
    EXPECT_TRUE(fileExists(jobReport));
    EXPECT_TRUE(fileExists(run + "/G1/GR_G1.rpt"));
    EXPECT_TRUE(fileExists(run + "/G3/GR_G3.rpt"));
    // G2 gave no item, so neither its report directory nor its out-of-sync directory is made.
    EXPECT_FALSE(fileExists(run + "/G2"));
    EXPECT_FALSE(fileExists(data() + "/oos/daily_run/00000042/G2"));
    EXPECT_TRUE(isDirectory(data() + "/oosxml/daily_run/00000042/G3"));

    const ComparePairInfo& p1 = items[0].getComparePairInfo();
    EXPECT_EQ(p1.getReportFileName(), run + "/G1/CP_p1.rpt");
    EXPECT_EQ(p1.getReport().getFileName(), run + "/G1/CP_p1.rpt");
    EXPECT_EQ(p1.getOosFileName(), data() + "/oos/daily_run/00000042/G1/p1.oos");
    EXPECT_EQ(p1.getOosXmlDirectory(), data() + "/oosxml/daily_run/00000042/G1");
    EXPECT_EQ(p1.getOosXmlFileName(), "p1");

    // Heads: the job report lists its groups and pairs after the overrides.
    work.getJobInfo().getReport().close();
    std::string missing;
    EXPECT_TRUE(
        inOrder(readFile(jobReport),
                {"Starting at ", "Profile: jp", "Run Overrides:", "\n\nJob: daily run (2) Groups\n",
                 "\n\nPerforming 3 comparisons ...\n", "\nGroup: G1 (2) Compare Pairs\n", "        Compare pair: p1\n",
                 "        Compare pair: p3\n", "\n\n", "\nGroup: G3 (1) Compare Pairs\n", "        Compare pair: q1\n"},
                &missing))
        << missing << "\n"
        << readFile(jobReport);
    work.getGroupInfos()[0].getReport().close();
    EXPECT_TRUE(inOrder(readFile(run + "/G1/GR_G1.rpt"),
                        {"Starting at ", "\n\nGroup: G1 (2) Compare Pairs\n", "\n\nPerforming 2 comparisons ...\n",
                         "        Compare pair: p1\n", "        Compare pair: p3\n"},
                        &missing))
        << missing;
    // The group report, unlike the job report, has no Profile line.
    EXPECT_EQ(readFile(run + "/G1/GR_G1.rpt").find("Profile:"), std::string::npos);
}

TEST_P(PlanCases, BinaryOutputNamesNoXmlFile)
{
    RunOptions options;
    Work work(options);
    work.prepare("daily run");
    ASSERT_EQ(work.createRunFiles(), 0);
    // With default options the XML file name is empty, while the XML directory is still named.
    EXPECT_EQ(work.getWorkItems()[0].getComparePairInfo().getOosXmlFileName(), "");
    EXPECT_EQ(work.getWorkItems()[0].getComparePairInfo().getOosXmlDirectory(),
              data() + "/oosxml/daily_run/00000042/G1");
}

TEST_P(PlanCases, RunFileFailures)
{
    RunOptions options;
    {
        // A file where the run's out-of-sync directory belongs.
        dir().write("data/oos/daily_run/00000042", "");
        Work work(options);
        work.prepare("daily run");
        const size_t mark = korvtest::logMark();
        // A plain file on the run's out-of-sync path makes creating G1 under it fail;
        // createRunFiles answers 1 and getFileError names the G1 path.
        EXPECT_EQ(work.createRunFiles(), 1);
        EXPECT_EQ(work.getFileError(), data() + "/oos/daily_run/00000042/G1");
        EXPECT_TRUE(logHas(mark, "File open error (Not a directory)"));
    }
    {
        // A directory where the job report of run 43 belongs.
        const std::string jobReport = data() + "/rpt/daily_run/00000043/daily_run.rpt";
        // Each Work in this test draws the next id, so this block is run 43 and the next is 44. A
        // directory on the job report's path makes opening the report fail, which answers 2 and
        // leaves no work items.
        dir().makeDir("data/rpt/daily_run/00000043/daily_run.rpt");
        const size_t mark = korvtest::logMark();
        Work work(options);
        work.prepare("daily run");
        EXPECT_EQ(work.createRunFiles(), 2);
        EXPECT_EQ(work.getFileError(), jobReport);
        EXPECT_TRUE(logHas(mark, "File open error (Is a directory)"));
        EXPECT_TRUE(work.getWorkItems().empty());
    }
    {
        // Nothing to run: nothing is created.
        Work work(options);
        work.prepare("daily run");
        // The named-pairs flag with no pairs empties the candidates, so createRunFiles answers 3
        // and makes no report directory for run 44.
        ASSERT_EQ(work.selectComparePairs({}, Work::qvRunFlagRunPairs, {}, QVProfile(), false), 0);
        EXPECT_EQ(work.createRunFiles(), 3);
        EXPECT_FALSE(fileExists(data() + "/rpt/daily_run/00000044"));
        EXPECT_TRUE(work.getWorkItems().empty());
    }
}

TEST_P(PlanCases, XmlOnlyRunsCreateNoFiles)
{
    RunOptions options;
    // An XML-only run creates no data directory and leaves the job report name and job name empty.
    // The group report names and the items' out-of-sync names are still computed.
    options.setOption(RunOptions::GenerateOOSXML, "true");
    Work work(options);
    work.prepare("daily run");
    ASSERT_EQ(work.createRunFiles(), 0);
    EXPECT_FALSE(fileExists(data()));
    EXPECT_EQ(work.getJobInfo().getReportFileName(), "");
    EXPECT_EQ(work.getJobInfo().getJobName(), "");
    const std::string jobReport = data() + "/rpt/daily_run/00000042/daily_run.rpt";
    ASSERT_EQ(work.getGroupInfos().size(), 2u);
    for (const GroupInfo& group : work.getGroupInfos())
        EXPECT_EQ(group.getReportFileName(), jobReport);
    ASSERT_EQ(work.getWorkItems().size(), 3u);
    EXPECT_EQ(work.getWorkItems()[2].getComparePairInfo().getOosFileName(),
              data() + "/oos/daily_run/00000042/G3/q1.oos");
}

TEST_P(PlanCases, SelectionByNameAndOutcome)
{
    // The last runs: p1 left 5 out-of-sync rows, p3 had 2 errors and none out of sync, and q1 was
    // cancelled with none.
    addPreviousRun("p1", 30, 8, 5);
    addPreviousRun("p3", 31, 8, 0, 0, 2);
    addPreviousRun("q1", 32, 8, 0, 0, 0, true);
    const int32_t g1 = groupIds_["G1"], g3 = groupIds_["G3"];
    const RunPair p1(g1, pairIds_["p1"]), p3(g1, pairIds_["p3"]), q1(g3, pairIds_["q1"]);
    const struct {
        const char* what;
        int32_t flags;
        Work::RunPairs pairs;
        std::vector<std::string> kept;
    } cases[] = {
        {"no flags keep all", 0, {}, {"p1", "p3", "q1"}},
        {"named, none given", 16, {}, {}},
        {"all outcomes", 15, {}, {"p1", "p3", "q1"}},
        {"no out-of-sync rows", 4, {}, {"p3", "q1"}},
        {"with out-of-sync rows", 8, {}, {"p1"}},
        {"with errors", 1, {}, {"p3"}},
        {"cancelled", 2, {}, {"q1"}},
        {"named with out-of-sync rows", 16 | 8, {p1, p3}, {"p1"}},
        {"named twice and outside the job", 16, {p3, RunPair(g1, pairIds_["p3"], 7), RunPair(999, 999)}, {"p3"}},
    };
    // Each case starts from a fresh plan. "no out-of-sync rows" keeps p3 and q1 whatever their
    // errors or cancelling, and 16 | 8 over p1 and p3 keeps only p1, so every flag given must
    // hold. Naming p3 twice keeps it once, and the pair 999 outside the job is ignored.
    RunOptions options;
    for (const auto& c : cases) {
        Work work(options);
        work.prepare("daily run");
        EXPECT_EQ(work.selectComparePairs(c.pairs, c.flags, {}, QVProfile(), false), 0) << c.what;
        EXPECT_EQ(candidateNames(work), c.kept) << c.what;
    }

    // A pair that never ran counts as without out-of-sync rows and errors.
    addPair("G3", "q2", true);
    Work fresh(options);
    fresh.prepare("daily run");
    ASSERT_EQ(fresh.selectComparePairs({}, 4, {}, QVProfile(), false), 0);
    EXPECT_EQ(candidateNames(fresh), (std::vector<std::string>{"p3", "q1", "q2"}));
    ASSERT_EQ(fresh.selectComparePairs({}, 1, {}, QVProfile(), false), 0);
    EXPECT_EQ(candidateNames(fresh), (std::vector<std::string>{"p3"}));

    // A second call narrows what the first left.
    Work narrowed(options);
    narrowed.prepare("daily run");
    // The pairs named in the first call are {p1, p3} and in the second {p3, q1}; only p3 is in
    // both.
    ASSERT_EQ(narrowed.selectComparePairs({p1, p3}, 16, {}, QVProfile(), false), 0);
    ASSERT_EQ(narrowed.selectComparePairs({p3, q1}, 16, {}, QVProfile(), false), 0);
    EXPECT_EQ(candidateNames(narrowed), (std::vector<std::string>{"p3"}));
}

TEST_P(PlanCases, SelectionDeltaRunsAndPartitions)
{
    const int32_t g1 = groupIds_["G1"];
    // The third RunPair value is the delta base run asked for, here 40.
    const RunPair p1(g1, pairIds_["p1"], 40);
    RunOptions options;
    {
        Work work(options);
        work.prepare("daily run");
        // Run 40 does not exist yet, so selection with delta processing on answers 2 with this
        // message.
        EXPECT_EQ(work.selectComparePairs({p1}, 16, {}, QVProfile(), true), 2);
        EXPECT_EQ(work.getPlanError(), "Delta Run ID (40) was not found.");
    }
    {
        // Delta processing off clears what a named pair brought.
        Work work(options);
        work.prepare("daily run");
        // With delta processing off the requested base is dropped and the pair's delta run id is
        // 0.
        EXPECT_EQ(work.selectComparePairs({p1}, 16, {}, QVProfile(), false), 0);
        EXPECT_EQ(work.getCandidates().front().first.getDeltaRunId(), 0);
    }
    // Delta rows without their compare-pair run.
    ASSERT_TRUE(exec("INSERT INTO COMPARE_PAIR_DELTAS (RUN_ID, GROUP_ID, COMPARE_PAIR_ID, GROUP_NUM, "
                     "COMPARE_PAIR_NUM, PARTITION_NAME, SIDE, PARTITION_ID, ROWS_PROCESSED, ROWS_SKIPPED, "
                     "BLOCK_SKIPPED) VALUES (40, " +
                     std::to_string(g1) + ", " + std::to_string(pairIds_["p1"]) + ", 1, 1, 'p', 'S ', 1, 0, 0, 0)"));
    {
        Work work(options);
        work.prepare("daily run");
        // A delta row alone is not enough: without run 40's run record, selection still answers 2.
        EXPECT_EQ(work.selectComparePairs({p1}, 16, {}, QVProfile(), true), 2);
        EXPECT_EQ(work.getPlanError(), "Run ID runid=(40, 1, 1) was missing information.");
    }
    // This adds no delta rows (deltaRows 0), so the single partition found below is the row
    // inserted directly above.
    addPreviousRun("p1", 40, 7, 0);
    {
        Work work(options);
        work.prepare("daily run");
        // Success fills the base from run 40: its id, its 07:00 start and its one delta partition.
        EXPECT_EQ(work.selectComparePairs({p1}, 16, {}, QVProfile(), true), 0) << work.getPlanError();
        const QVComparePair& pair = work.getCandidates().front().first;
        EXPECT_EQ(pair.getDeltaRunId(), 40);
        EXPECT_EQ(pair.getDeltaStartTime(), RWDateTime(2026, 3, 4, 7, 0, 0));
        EXPECT_EQ(pair.getDeltaPartitions().size(), 1u);
    }

    // Partition overrides, by side.
    for (bool source : {true, false}) {
        Work work(options);
        work.prepare("daily run");
        Work::PartitionOverrides overrides;
        PartitionInfo info(g1, pairIds_["p3"]);
        (source ? info.getSrcPartition() : info.getTargPartition()).setName("P1");
        overrides.emplace(RunPair(g1, pairIds_["p3"]), info);
        // An override naming a partition that p3 lacks answers 1, with the side in the message.
        EXPECT_EQ(work.selectComparePairs({}, 0, overrides, QVProfile(), false), 1);
        EXPECT_EQ(work.getPlanError(), std::string(source ? "Source" : "Target") + " partition 'P1' was not found.");
        // p1 came before and was handled; q1 after was not reached.
        EXPECT_EQ(candidateNames(work).size(), 3u);
    }
    {
        Work work(options);
        work.prepare("daily run");
        Work::PartitionOverrides overrides;
        PartitionInfo info(g1, pairIds_["p3"]);
        // A target where-clause override on p3 gives it one target partition, numbered 1, holding
        // that clause; its source side stays unpartitioned.
        info.getTargPartition().setWhereClause("ID > 10");
        overrides.emplace(RunPair(g1, pairIds_["p3"]), info);
        // p1 is stored unpartitioned but asks for its third partition of two.
        QVComparePair& stored = candidate(work, "p1")->first;
        for (const char* name : {"w1", "w2"}) {
            QVWhereClause clause;
            clause.setName(name);
            clause.setWhereClause("ID > 1");
            stored.getSrcWhereClauses().push_back(clause);
        }
        stored.setHasSrcPartitions(true);
        stored.setSrcPartitionId(3);
        // Partition 3 is out of range for two clauses, so selection turns the side's partitioning
        // off and resets the id to 0.
        ASSERT_EQ(work.selectComparePairs({}, 0, overrides, QVProfile(), false), 0) << work.getPlanError();
        const QVComparePair& p3 = candidate(work, "p3")->first;
        EXPECT_TRUE(p3.hasTargPartitions());
        EXPECT_EQ(p3.getTargPartitionId(), 1);
        ASSERT_EQ(p3.getTargWhereClauses().size(), 1u);
        EXPECT_EQ(p3.getTargWhereClauses()[0].getWhereClause(), "ID > 10");
        EXPECT_FALSE(p3.hasSrcPartitions());
        EXPECT_FALSE(stored.hasSrcPartitions());
        EXPECT_EQ(stored.getSrcPartitionId(), 0);

        // Its second partition exists: the side is reduced to it.
        stored.setHasSrcPartitions(true);
        stored.setSrcPartitionId(2);
        // Partition 2 is in range: the clause list shrinks to w2 alone and the id becomes 1.
        ASSERT_EQ(work.selectComparePairs({}, 0, {}, QVProfile(), false), 0);
        EXPECT_TRUE(stored.hasSrcPartitions());
        EXPECT_EQ(stored.getSrcPartitionId(), 1);
        ASSERT_EQ(stored.getSrcWhereClauses().size(), 1u);
        EXPECT_EQ(stored.getSrcWhereClauses()[0].getName(), "w2");
        // Asked for the second again, the reduced side has only one.
        stored.setSrcPartitionId(2);
        ASSERT_EQ(work.selectComparePairs({}, 0, {}, QVProfile(), false), 0);
        EXPECT_FALSE(stored.hasSrcPartitions());
        EXPECT_EQ(stored.getSrcPartitionId(), 0);
    }
}

TEST_P(PlanCases, OverrideProfileBecomesTheRunsProfile)
{
    RunOptions options;
    Work work(options);
    work.prepare("daily run");
    QVProfile unnamed;
    ASSERT_EQ(work.selectComparePairs({}, 0, {}, unnamed, false), 0);
    // An unnamed profile sets no override, and the override's id stays 0.
    EXPECT_EQ(work.getOverrideProfile().getId(), 0);

    QVProfile pp(connection());
    pp.setName("pp");
    ASSERT_EQ(pp.load(true, true), 0);
    pp.setDBConnection(DBConnection());
    ASSERT_EQ(work.selectComparePairs({}, 0, {}, pp, false), 0);
    // Selection only records the override; the run's profile stays jp until createRunFiles
    // switches it to pp.
    EXPECT_EQ(work.getProfile().getName(), "jp");
    ASSERT_EQ(work.createRunFiles(), 0);
    EXPECT_EQ(work.getProfile().getName(), "pp");
    // A pair without a profile of its own runs with the run's.
    EXPECT_EQ(work.getWorkItems()[0].getComparePair().getProfile().getName(), "pp");
    EXPECT_EQ(work.getWorkItems()[0].getSessionParams(), work.getSessionParams());
}

TEST_P(PlanCases, DeltaBaseAtPrepare)
{
    // The fifth argument turns delta processing on for d1 and d2; q1 keeps it off, so its base
    // stays 0.
    addPair("G3", "d1", true, "", true);
    addPair("G3", "d2", true, "", true);
    // d1: the latest run is clean with delta rows. d2: the latest run has
    // out-of-sync rows; an earlier clean run with delta rows is the base.
    addPreviousRun("d1", 20, 9, 0, 2);
    addPreviousRun("d2", 21, 8, 0, 1);
    addPreviousRun("d2", 22, 10, 3, 1);
    RunOptions options;
    Work work(options);
    // The base is chosen during prepare itself. For d2 the later run 22, at 10:00, had 3
    // out-of-sync rows, so the earlier clean run 21, at 08:00, is taken.
    work.prepare("daily run");
    EXPECT_EQ(candidate(work, "d1")->first.getDeltaRunId(), 20);
    EXPECT_EQ(candidate(work, "d1")->first.getDeltaStartTime(), RWDateTime(2026, 3, 4, 9, 0, 0));
    EXPECT_EQ(candidate(work, "d2")->first.getDeltaRunId(), 21);
    EXPECT_EQ(candidate(work, "d2")->first.getDeltaStartTime(), RWDateTime(2026, 3, 4, 8, 0, 0));
    EXPECT_EQ(candidate(work, "q1")->first.getDeltaRunId(), 0);

    // With delta processing off for the run, selection clears the base.
    ASSERT_EQ(work.selectComparePairs({}, 0, {}, QVProfile(), false), 0);
    EXPECT_EQ(candidate(work, "d1")->first.getDeltaRunId(), 0);
    EXPECT_TRUE(candidate(work, "d1")->first.getDeltaStartTime().isNull());
    EXPECT_TRUE(candidate(work, "d1")->first.getDeltaPartitions().empty());
}

TEST_P(PlanCases, SessionParametersAndDistinctPaths)
{
    addGroup("G4");
    addPair("G4", "a b", true, "pp");
    addPair("G4", "a_b", true, "pp");
    addPair("G4", "c", true);
    // G4 is listed twice, so its three pairs give six items.
    addJob("twice", {"G4", "G4"});
    RunOptions options;
    Work work(options);
    work.prepare("twice");
    ASSERT_EQ(work.createRunFiles(), 0);
    const std::vector<WorkItem>& items = work.getWorkItems();
    ASSERT_EQ(items.size(), 6u);
    // Pairs of one profile share one set of session parameters; a pair
    // without one uses the run's.
    EXPECT_EQ(items[0].getSessionParams(), items[1].getSessionParams());
    // Items 0 and 1 use profile pp, so their parameters differ from the run's.
    EXPECT_NE(items[0].getSessionParams(), work.getSessionParams());
    EXPECT_EQ(items[2].getSessionParams(), work.getSessionParams());

    const std::string run = data() + "/oos/twice/00000042/";
    const std::string aId = std::to_string(pairIds_["a_b"]);
    // "a b" and "a_b" map to the same file name a_b. The first item keeps it, and the second gets
    // the id of pair a_b appended, in both its out-of-sync and report names.
    EXPECT_EQ(items[0].getComparePairInfo().getOosFileName(), run + "G4/a_b.oos");
    EXPECT_EQ(items[1].getComparePairInfo().getOosFileName(), run + "G4/a_b_" + aId + ".oos");
    EXPECT_EQ(items[1].getComparePairInfo().getReportFileName(),
              data() + "/rpt/twice/00000042/G4/CP_a_b_" + aId + ".rpt");
    // The group's second listing gets its own level.
    EXPECT_EQ(items[3].getRunId(), RunID(42, 2, 1));
    // Its files go to G4_2, while its group report there keeps the name GR_G4.rpt.
    EXPECT_EQ(items[3].getComparePairInfo().getOosFileName(), run + "G4_2/a_b.oos");
    EXPECT_EQ(work.getGroupInfos()[1].getReportFileName(), data() + "/rpt/twice/00000042/G4_2/GR_G4.rpt");
    EXPECT_TRUE(isDirectory(run + "G4_2"));
}
