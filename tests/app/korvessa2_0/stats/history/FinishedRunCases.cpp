// The finished-run search on a fresh repository of each kind: the three kinds
// of search at the job, group and compare-pair levels, the name list, the
// compare-pair restrictions, the delta base and the long names kept in the
// run details.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FinishedRunFixture.h"
#include "RunHistoryCases.h"
#include "app/korvessa2_0/stats/history/QVFinishedRunSelector.h"

using namespace finishedruns;

namespace {

// Sorting lets the checks ignore the order the selector returns records in.
std::vector<int32_t> sorted(std::vector<int32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The run ids of records [from, to) of the list, sorted.
std::vector<int32_t> idsBetween(const std::vector<QVFinishedRun>& runs, size_t from, size_t to)
{
    // Slices records [from, to), so results of run ids 3, 1, 2 with from 1 and to 3 give {1, 2}.
    std::vector<QVFinishedRun> part(runs.begin() + from, runs.begin() + to);
    return sorted(runIds(part));
}

// Three runs of J1, the second and third latest starting together, and two
// runs of J2.
void writeLatestRuns(const DBConnection& c)
{
    // Runs 2 and 3 both start at 11, tying for J1's second latest start.
    ASSERT_EQ(insert(c, JobRunRow{1, 1, at(12), at(13)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{2, 1, at(11), at(12)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{3, 1, at(11), at(11, 30)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{4, 2, at(10), at(11)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{5, 2, at(11), at(12)}), 0);
}

} // namespace

// A record that was never loaded reports cancelled 1, type 0 and delta run 0. Its dates are unset,
// which is neither valid nor null.
TEST(QVFinishedRunTest, NewRecordClaimsCancelledWithUnsetDates)
{
    QVFinishedRun run;
    EXPECT_EQ(run.getCancelled(), 1);
    EXPECT_EQ(run.getType(), 0);
    EXPECT_EQ(run.getDeltaRunId(), 0);
    for (const RWDateTime& d :
         {run.getStartDate(), run.getStopDate(), run.getParentStartDate(), run.getParentStopDate(),
          run.getJobStartDate(), run.getJobStopDate(), run.getDeltaStartTime()}) {
        EXPECT_FALSE(d.isValid());
        EXPECT_FALSE(d.isNull());
    }
}

TEST_P(RunHistoryCases, FinishedJobsLatestRunsPerJobAndName)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    ASSERT_TRUE(writeDefinitions(repo));
    DBConnection c(repo.persistence());
    writeLatestRuns(c);

    struct Case {
        int32_t count;
        std::vector<std::string> names;
        // Results are expected grouped by name in the order of names, each group as one slice.
        std::vector<std::vector<int32_t>> perName; // run ids found per name, in name order
    };
    const Case cases[] = {
        {2, {"J1"}, {{1, 2, 3}}}, // the tie at the second latest start keeps both
        {1, {"J1"}, {{1}}},
        {0, {"J1"}, {{}}},
        {-1, {}, {{}}},
        {1, {}, {{1, 5}}}, // each job keeps its own latest run
        {2, {"J1", "nosuch", "J2"}, {{1, 2, 3}, {}, {4, 5}}},
        {1, {"J1", "J1"}, {{1}, {1}}},
    };
    // The loop consumes the results slice by slice; the final size check shows nothing follows the
    // last expected slice.
    for (const Case& k : cases) {
        QVFinishedRunSelector search(c);
        search.setType(1);
        search.setCount(k.count);
        // Type 1 asks for each job's latest count runs. A count of 2 on J1 reaches back to the tie
        // at 11 and so returns three runs, and a name with no job yields an empty slice.
        search.names() = k.names;
        ASSERT_EQ(search.select(), 0) << k.count;
        size_t at = 0;
        for (const std::vector<int32_t>& expected : k.perName) {
            ASSERT_LE(at + expected.size(), search.results().size());
            EXPECT_EQ(idsBetween(search.results(), at, at + expected.size()), sorted(expected))
                << "count " << k.count << " after " << at;
            at += expected.size();
        }
        EXPECT_EQ(search.results().size(), at) << k.count;
    }

    // A new selector searches each job's latest 0 runs; a second select appends.
    QVFinishedRunSelector fresh(c);
    // With no names and a count of 0 the search finds nothing and still returns 0.
    EXPECT_EQ(fresh.select(), 0);
    EXPECT_TRUE(fresh.results().empty());
    fresh.setCount(1);
    fresh.names().push_back("J2");
    ASSERT_EQ(fresh.select(), 0);
    // results() is not cleared between selects, so the second select adds run 5 again.
    ASSERT_EQ(fresh.select(), 0);
    EXPECT_EQ(runIds(fresh.results()), (std::vector<int32_t>{5, 5}));

    const QVFinishedRun& run = fresh.results().front();
    // The record's type is its level, job level here, not the search type 1; group-level records
    // below report 1 and pair-level records 2.
    EXPECT_EQ(run.getType(), 0);
    EXPECT_EQ(run.getJobId(), 2);
    EXPECT_EQ(run.getJobName(), "J2");
    EXPECT_EQ(run.getNumComparePairs(), 5);
    EXPECT_EQ(run.getNumComparePairsErrors(), 1);
    EXPECT_EQ(run.getNumComparePairsOOS(), 2);
    EXPECT_EQ(run.getNumComparePairsNoOOS(), 3);
    EXPECT_EQ(run.getNumComparePairsCancelled(), 0);
    EXPECT_EQ(run.getRptFileName(), "job.rpt");
    EXPECT_EQ(run.getCancelled(), 0);
    EXPECT_EQ(run.getStartDate(), at(11));
    EXPECT_EQ(run.getStopDate(), at(12));
    // Parent dates belong to a group or pair record, so a job-level record leaves them unset.
    EXPECT_FALSE(run.getParentStartDate().isValid());
}

TEST_P(RunHistoryCases, FinishedRunsDateWindow)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    ASSERT_TRUE(writeDefinitions(repo));
    DBConnection c(repo.persistence());
    // Runs 1 and 3 stop one second after 12 and runs 2 and 4 two seconds after, so a stop bound of
    // 12 admits only runs 1 and 3.
    ASSERT_EQ(insert(c, JobRunRow{1, 1, at(10), at(12, 0, 1)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{2, 1, at(9, 59, 59), at(12, 0, 2)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{3, 2, at(11), at(12, 0, 1)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{4, 2, at(10, 30), at(12, 0, 2)}), 0);
    // Group run 1 of run 1 started a minute before its job run.
    ASSERT_EQ(insert(c, GroupRunRow{1, 1, 1, 10, at(9, 59), at(12)}), 0);
    ASSERT_EQ(insert(c, GroupRunRow{2, 1, 1, 10, at(10), at(12)}), 0);

    // An unset date and a null date both leave their bound open, as the first two cases show.
    const RWDateTime unset;
    const RWDateTime null(RWDateTime::setNull);
    struct Case {
        int32_t level;
        RWDateTime start, stop;
        std::vector<std::string> names;
        std::vector<int32_t> runs; // sorted
    };
    // A start bound of 10 keeps runs starting at 10 or later, which drops run 2 at 9:59:59.
    const Case cases[] = {
        // The stop bound takes one second more, for every name of the list.
        {0, null, at(12), {"J1", "J2"}, {1, 3}},
        {0, unset, at(12), {}, {1, 3}},
        {0, at(10), null, {}, {1, 3, 4}},
        {0, at(10), at(12), {"J1"}, {1}},
        {0, null, null, {"J2"}, {3, 4}},
        {0, null, null, {}, {1, 2, 3, 4}},
        // By the job run's dates: the group run started before the bound.
        {1, at(10), null, {}, {1}},
        {1, null, at(12), {"J1"}, {1}},
    };
    for (const Case& k : cases) {
        QVFinishedRunSelector search(c);
        search.setType(0);
        search.setLevel(k.level);
        search.setStartTime(k.start);
        search.setStopTime(k.stop);
        search.names() = k.names;
        ASSERT_EQ(search.select(), 0);
        EXPECT_EQ(sorted(runIds(search.results())), k.runs) << "level " << k.level;
    }

    // The one group-level match is the group of run 1. The window compared its job run's start of
    // 10, yet the record carries the group's own start of 9:59 and the job run's dates as parent
    // dates.
    QVFinishedRunSelector groups(c);
    groups.setType(0);
    groups.setLevel(1);
    groups.setStartTime(at(10));
    ASSERT_EQ(groups.select(), 0);
    ASSERT_EQ(groups.results().size(), 1u);
    const QVFinishedRun& run = groups.results().front();
    EXPECT_EQ(run.getType(), 1);
    EXPECT_EQ(run.getGroupNum(), 1);
    EXPECT_EQ(run.getGroupId(), 10);
    EXPECT_EQ(run.getGroupName(), "G1");
    EXPECT_EQ(run.getJobName(), "J1");
    EXPECT_EQ(run.getStartDate(), at(9, 59));
    EXPECT_EQ(run.getParentStartDate(), at(10));
    EXPECT_EQ(run.getParentStopDate(), at(12, 0, 1));
    EXPECT_EQ(run.getNumComparePairs(), 4);
    EXPECT_EQ(run.getNumComparePairsOOS(), 1);
    EXPECT_EQ(run.getRptFileName(), "group.rpt");
    // Job start and stop dates are left unset on a group-level record.
    EXPECT_FALSE(run.getJobStartDate().isValid());
}

TEST_P(RunHistoryCases, FinishedRunItem)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    ASSERT_TRUE(writeDefinitions(repo));
    DBConnection c(repo.persistence());
    ASSERT_EQ(insert(c, JobRunRow{7, 1, at(10), at(11)}), 0);
    ASSERT_EQ(insert(c, JobRunRow{8, 1, at(12), at(13)}), 0);
    // Run 7 gets groups 1, 2 and 3, with group 3 on group id 30. Only groups 1 and 3 get compare
    // pairs, and run 8 gets one group and one pair.
    for (uint32_t g : {1u, 2u, 3u})
        ASSERT_EQ(insert(c, GroupRunRow{7, g, 1, g == 3 ? 30u : 10u, at(10), at(11)}), 0);
    ASSERT_EQ(insert(c, GroupRunRow{8, 1, 1, 10, at(12), at(13)}), 0);
    for (const auto& [g, p] : {std::make_pair(1u, 1u), std::make_pair(3u, 1u), std::make_pair(3u, 2u)})
        ASSERT_EQ(insert(c, PairRunRow{7, g, p, 1, g == 3 ? 30u : 10u, g == 3 ? 101u : 100u, at(10), at(11)}), 0);
    ASSERT_EQ(insert(c, PairRunRow{8, 1, 1, 1, 10, 100, at(12), at(13)}), 0);

    struct Case {
        int32_t level, runId, groupNum, pairNum;
        std::vector<std::string> items; // sorted "run.group.pair"
    };
    // A group or pair number of 0 matches any, so level 2 on run 7 with pair number 1 returns pair
    // 1 of groups 1 and 3. Run 8's rows never appear because each search names run 7 or 99.
    const Case cases[] = {
        {0, 7, 0, 0, {"7.0.0"}},          {1, 7, 0, 0, {"7.1.0", "7.2.0", "7.3.0"}},
        {1, 7, 2, 0, {"7.2.0"}},          {2, 7, 0, 0, {"7.1.1", "7.3.1", "7.3.2"}},
        {2, 7, 3, 0, {"7.3.1", "7.3.2"}}, {2, 7, 3, 2, {"7.3.2"}},
        {2, 7, 0, 1, {"7.1.1", "7.3.1"}}, {2, 99, 0, 0, {}},
    };
    for (const Case& k : cases) {
        QVFinishedRunSelector search(c);
        search.setType(2);
        search.setLevel(k.level);
        search.setRunId(k.runId);
        search.setGroupNum(k.groupNum);
        search.setComparePairNum(k.pairNum);
        search.names().push_back("J2"); // the run-item search ignores names
        search.setStartTime(at(23)); // and the date bounds
        ASSERT_EQ(search.select(), 0);
        EXPECT_EQ(sorted(items(search.results())), k.items)
            << k.level << " " << k.runId << " " << k.groupNum << " " << k.pairNum;
        // The run id set for the search is read back unchanged, even when nothing matches.
        EXPECT_EQ(search.getRunId(), static_cast<uint32_t>(k.runId));
    }

    // No such level: 4, no statement, the results as they were.
    QVFinishedRunSelector bad(c);
    bad.setType(2);
    bad.setRunId(7);
    // The first select, at the default level, leaves the job-level item 7.0.0 in results.
    ASSERT_EQ(bad.select(), 0);
    bad.setLevel(7);
    bad.names() = {"J1", "J2"};
    korvtest::setSqlTrace(true);
    const size_t mark = korvtest::logMark();
    // With SQL tracing on, an unknown level returns 4 and logs no SELECT, and the earlier results
    // stay as they were.
    EXPECT_EQ(bad.select(), 4);
    korvtest::setSqlTrace(false);
    for (const std::string& line : korvtest::logSince(mark))
        EXPECT_EQ(line.find("SELECT"), std::string::npos) << line;
    EXPECT_EQ(items(bad.results()), std::vector<std::string>{"7.0.0"});
}

namespace {

// Writes one source-side delta row for a run's group and pair numbers, the columns the delta
// searches below match on.
bool addDeltaRow(korvtest::TestRepository& repo, uint32_t runId, uint32_t groupNum, uint32_t pairNum, uint32_t groupId,
                 uint32_t pairId)
{
    return repo.exec("INSERT INTO COMPARE_PAIR_DELTAS (RUN_ID, GROUP_ID, COMPARE_PAIR_ID, GROUP_NUM, "
                     "COMPARE_PAIR_NUM, SIDE, PARTITION_ID, ROWS_PROCESSED, ROWS_SKIPPED, BLOCK_SKIPPED) "
                     "VALUES (" +
                     std::to_string(runId) + ", " + std::to_string(groupId) + ", " + std::to_string(pairId) + ", " +
                     std::to_string(groupNum) + ", " + std::to_string(pairNum) + ", 'S ', 1, 0, 0, 0)");
}

// Returns the first record whose "run.group.pair" text equals item, or nullptr when none does;
// items() is given a one-element list.
const QVFinishedRun* find(const std::vector<QVFinishedRun>& runs, const std::string& item)
{
    for (const QVFinishedRun& run : runs)
        if (items({run}).front() == item)
            return &run;
    return nullptr;
}

} // namespace

// Three runs of J1 (groups G1 with P1 and G3 with P2) and one of J2 (G1, P1);
// delta rows for (1,1,1), (2,1,1) and (3,2,1).
TEST_P(RunHistoryCases, FinishedComparePairRuns)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    ASSERT_TRUE(writeDefinitions(repo));
    DBConnection c(repo.persistence());
    const std::string longJob(300, 'j'), longGroup(300, 'g'), longPair(300, 'p');
    for (uint32_t r : {1u, 2u, 3u}) {
        // Runs 1, 2 and 3 start at hours 10, 12 and 14, each ending an hour later.
        const int h = 8 + 2 * static_cast<int>(r);
        JobRunRow job{r, 1, at(h), at(h + 1)};
        if (r == 3)
            job.reportName = longJob;
        ASSERT_EQ(insert(c, job), 0);
        for (uint32_t g : {1u, 2u}) {
            GroupRunRow group{r, g, 1, g == 1 ? 10u : 30u, at(h, 1), at(h, 55)};
            if (r == 3 && g == 2)
                group.reportName = longGroup;
            ASSERT_EQ(insert(c, group), 0);
        }
    }
    // J2's run 4 has only group 1 on group id 10, so it lacks a row for compare pair 101.
    ASSERT_EQ(insert(c, JobRunRow{4, 2, at(10), at(11)}), 0);
    ASSERT_EQ(insert(c, GroupRunRow{4, 1, 2, 10, at(10, 1), at(10, 55)}), 0);

    // The optional last two values are the cancelled flag and the base run id; run 3's pair on
    // group 1 is cancelled and uses run 2 as its base.
    PairRunRow pairs[] = {
        {1, 1, 1, 1, 10, 100, at(10, 5), at(10, 50)},
        {1, 2, 1, 1, 30, 101, at(10, 6), at(10, 51)},
        {2, 1, 1, 1, 10, 100, at(12, 5), at(12, 50), false, 1},
        {2, 2, 1, 1, 30, 101, at(12, 6), at(12, 51), false, 4}, // run 4 has no P2 row
        {3, 1, 1, 1, 10, 100, at(14, 5), at(14, 50), true, 2},
        {3, 2, 1, 1, 30, 101, at(14, 6), at(14, 51)},
        {4, 1, 1, 2, 10, 100, at(10, 5), at(10, 50)},
    };
    // Index 5 is run 3's pair in group 2, the item the long-name check below reads as 3.2.1.
    pairs[5].reportName = longPair;
    for (const PairRunRow& p : pairs)
        ASSERT_EQ(insert(c, p), 0);
    ASSERT_TRUE(addDeltaRow(repo, 1, 1, 1, 10, 100));
    ASSERT_TRUE(addDeltaRow(repo, 2, 1, 1, 10, 100));
    ASSERT_TRUE(addDeltaRow(repo, 2, 1, 1, 10, 100)); // two partitions, one run
    ASSERT_TRUE(addDeltaRow(repo, 3, 2, 1, 30, 101));

    struct Case {
        int32_t kind, count, pairId;
        bool deltas;
        std::vector<std::string> names;
        std::vector<std::string> items; // sorted
    };
    // The delta flag keeps only pair runs that have delta rows: 1.1.1, 2.1.1 and 3.2.1. Two rows
    // for run 2 still give one record.
    const Case cases[] = {
        // A name wins over the compare-pair id.
        {0, 0, 101, false, {"J1"}, {"1.1.1", "1.2.1", "2.1.1", "2.2.1", "3.1.1", "3.2.1"}},
        {0, 0, 100, false, {}, {"1.1.1", "2.1.1", "3.1.1", "4.1.1"}},
        {0, 0, 0, true, {}, {"1.1.1", "2.1.1", "3.2.1"}},
        // Each pair's latest run that stored delta rows.
        {1, 1, 0, true, {}, {"2.1.1", "3.2.1"}},
        {1, 1, 0, false, {}, {"3.1.1", "3.2.1", "4.1.1"}},
        {1, 1, 100, false, {}, {"3.1.1", "4.1.1"}},
        {1, 2, 0, false, {"J1"}, {"2.1.1", "2.2.1", "3.1.1", "3.2.1"}},
    };
    for (const Case& k : cases) {
        QVFinishedRunSelector search(c);
        search.setLevel(2);
        search.setType(k.kind);
        search.setCount(k.count);
        search.setComparePairId(k.pairId);
        search.setMustUseDeltaProcessing(k.deltas);
        search.names() = k.names;
        ASSERT_EQ(search.select(), 0);
        EXPECT_EQ(sorted(items(search.results())), k.items)
            << k.kind << " " << k.count << " " << k.pairId << " " << k.deltas;
    }

    // The delta flag and the compare-pair id do not narrow the other levels.
    QVFinishedRunSelector jobs(c);
    jobs.setType(0);
    jobs.setComparePairId(101);
    jobs.setMustUseDeltaProcessing(true);
    ASSERT_EQ(jobs.select(), 0);
    // All four job runs come back, so neither the delta flag nor pair id 101 narrows a job-level
    // search.
    EXPECT_EQ(sorted(runIds(jobs.results())), (std::vector<int32_t>{1, 2, 3, 4}));

    QVFinishedRunSelector all(c);
    all.setLevel(2);
    all.setType(0);
    ASSERT_EQ(all.select(), 0);
    ASSERT_EQ(all.results().size(), 7u);
    const QVFinishedRun* first = find(all.results(), "1.1.1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getType(), 2);
    EXPECT_EQ(first->getJobId(), 1);
    EXPECT_EQ(first->getGroupId(), 10);
    EXPECT_EQ(first->getComparePairId(), 100);
    EXPECT_EQ(first->getJobName(), "J1");
    EXPECT_EQ(first->getGroupName(), "G1");
    EXPECT_EQ(first->getComparePairName(), "P1");
    EXPECT_EQ(first->getNumRowsCompared(), uint64_t(1) << 33);
    EXPECT_EQ(first->getNumRowsOOS(), 7u);
    EXPECT_EQ(first->getNumInserts(), 3u);
    EXPECT_EQ(first->getOOSFileName(), "pair.oos");
    EXPECT_EQ(first->getOOSXMLDirectory(), "oosxml");
    EXPECT_EQ(first->getOOSXMLFileName(), "pair.xml");
    EXPECT_EQ(first->getRptFileName(), "pair.rpt");
    EXPECT_EQ(first->getCancelled(), 0);
    EXPECT_EQ(first->getStartDate(), at(10, 5));
    // Parent dates come from the group run and the job dates from the job run: 10:01 to 10:55 and
    // 10 to 11 for run 1.
    EXPECT_EQ(first->getParentStartDate(), at(10, 1));
    EXPECT_EQ(first->getParentStopDate(), at(10, 55));
    EXPECT_EQ(first->getJobStartDate(), at(10));
    EXPECT_EQ(first->getJobStopDate(), at(11));
    EXPECT_EQ(first->getDeltaRunId(), 0);
    EXPECT_FALSE(first->getDeltaStartTime().isValid());

    struct Delta {
        std::string item;
        int32_t runId;
        RWDateTime start; // unset: no base row
        int32_t cancelled;
    };
    // A base run's start is the start of the same pair in that run: run 2's pair 1.1 has base run
    // 1, which started at 10:05. Run 2's pair on group 2 names run 4, which has no such pair, so
    // its delta start stays unset.
    const Delta deltas[] = {
        {"2.1.1", 1, at(10, 5), 0},
        {"2.2.1", 4, RWDateTime(), 0},
        {"3.1.1", 2, at(12, 5), 1},
    };
    for (const Delta& d : deltas) {
        const QVFinishedRun* run = find(all.results(), d.item);
        ASSERT_NE(run, nullptr) << d.item;
        EXPECT_EQ(run->getDeltaRunId(), d.runId) << d.item;
        EXPECT_EQ(run->getDeltaStartTime().isValid(), d.start.isValid()) << d.item;
        if (d.start.isValid()) {
            EXPECT_EQ(run->getDeltaStartTime(), d.start) << d.item;
        }
        EXPECT_EQ(run->getCancelled(), d.cancelled) << d.item;
    }

    // Names too long for their columns come back whole from the run details.
    struct Long {
        int32_t level;
        int32_t groupNum;
        int32_t pairNum;
        std::string name;
    };
    // Each run-item search on run 3 picks one record per level, and its report name must be the
    // full 300 characters.
    for (const Long& l : {Long{0, 0, 0, longJob}, Long{1, 2, 0, longGroup}, Long{2, 2, 1, longPair}}) {
        QVFinishedRunSelector search(c);
        search.setType(2);
        search.setLevel(l.level);
        search.setRunId(3);
        search.setGroupNum(l.groupNum);
        search.setComparePairNum(l.pairNum);
        ASSERT_EQ(search.select(), 0);
        ASSERT_EQ(search.results().size(), 1u) << l.level;
        EXPECT_EQ(search.results().front().getRptFileName(), l.name) << l.level;
    }
}
