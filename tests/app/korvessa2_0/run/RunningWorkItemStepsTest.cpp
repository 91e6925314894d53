// The steps of a running work item against korvagent managers on loopback
// serving generated SQLite tables, each step run on a kit thread as the
// runner runs it: agents and descriptions, the mapping checks, the null
// ordering, the run state and cancellation, the "Submitted" lines, the
// confirm step's form and the out-of-sync file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FreePort.h"
#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "RunPlanFixture.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"

namespace {

// Creates the RHSAgentSyncTable singleton once before any test and destroys it after all of them.
class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(11); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
// gtest takes ownership of the environment. Registering it during static initialisation makes it
// run before the first test.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

// Points at a manager on loopback at `port`, with type "sarvex" and user name "user". No other
// attribute is set.
QVConnection connectionTo(uint16_t port)
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    connection.setAttribute(QVConnection::Username, "user");
    return connection;
}

QVColumn column(const char* name, QVFormat::Format format)
{
    QVColumn c(name);
    c.setFormat(format);
    return c;
}

// Tables S and T (key ID, NAME, AMT) and NK (no key) in one database; a
// manager whose agents sort nulls "low" (as korvagent does), and managers
// answering "high" and no "SortNull" at all.
class RunningSteps : public ::testing::Test, public RunPlanFixture {
protected:
    // One database and three manager processes are shared by the whole suite. S and T agree on key
    // 1 and differ at keys 2 and 3, and S's row 2 has a NULL NAME.
    static void SetUpTestSuite()
    {
        dbDir_ = new TempDir("korv-running-db");
        const std::string db = dbDir_->file("tables.db");
        sqliteExec(db, "CREATE TABLE S (ID INTEGER PRIMARY KEY, NAME TEXT, AMT NUMERIC);"
                       "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, AMT NUMERIC);"
                       "CREATE TABLE NK (A INTEGER, B TEXT);"
                       "INSERT INTO S VALUES (1, 'one', 1.5), (2, NULL, 2);"
                       "INSERT INTO T VALUES (1, 'one', 1.5), (3, 'three', 3);");
        // The low manager starts with no extra flag, while the high and none managers are started
        // with "--test-sortnull".
        low_ = new ManagerProcess(db, dbDir_->path());
        high_ = new ManagerProcess(db, dbDir_->path(), {"--test-sortnull", "high"});
        none_ = new ManagerProcess(db, dbDir_->path(), {"--test-sortnull", "none"});
    }
    // Deletes the managers before the directory that holds their database.
    static void TearDownTestSuite()
    {
        delete none_;
        delete high_;
        delete low_;
        delete dbDir_;
    }

    // Builds pair p1 (id 11) with key ID as a number and NAME as a string. AMT is left unmapped.
    static QVComparePair tablePair(const char* source, const char* target)
    {
        QVComparePair result = pair("p1", 11);
        result.setSrcSchemaName("main");
        result.setSrcTableName(source);
        result.setTargSchemaName("main");
        result.setTargTableName(target);
        result.getKeyColumnPairs().append(QVColumnPair(column("ID", QVFormat::Number), column("ID", QVFormat::Number)));
        result.getLiteralColumnPairs().append(
            QVColumnPair(column("NAME", QVFormat::String), column("NAME", QVFormat::String)));
        return result;
    }

    // The pair report is opened here so that the steps' failure messages reach it and `pairText`
    // can read them.
    WorkItem itemOf(const QVComparePair& definition, uint16_t sourcePort, uint16_t targetPort,
                    const SessionParams& settings = SessionParams())
    {
        WorkItem result = item(definition, 1, settings, connectionTo(sourcePort), connectionTo(targetPort));
        result.getComparePairInfo().getReport().open();
        return result;
    }

    // These pointers are shared by every test in the suite and stay null until SetUpTestSuite
    // runs.
    static TempDir* dbDir_;
    static ManagerProcess* low_;
    static ManagerProcess* high_;
    static ManagerProcess* none_;
    // Each test gets its own log capture.
    LogCapture log_;
};

TempDir* RunningSteps::dbDir_ = nullptr;
ManagerProcess* RunningSteps::low_ = nullptr;
ManagerProcess* RunningSteps::high_ = nullptr;
ManagerProcess* RunningSteps::none_ = nullptr;

// Returns the column names in the order the description lists them.
std::vector<std::string> columnNames(const MetaTableDescription& description)
{
    std::vector<std::string> names;
    for (const MetaResultObject& c : description.getColumns())
        names.push_back(c.getName());
    return names;
}

// An index counts as being on the column when one of its elements has kind 2 and its value equals
// the name.
bool hasIndexOn(const MetaTableDescription& description, const std::string& name)
{
    for (const MetaResultObject& index : description.getIndices())
        for (const MetaResultObjectElement& element : index.getElements())
            if (element.getKind() == 2 && element.getValue() == name)
                return true;
    return false;
}

// Side 0 is the source and side 1 the target. Both agents here talk to the low manager.
TEST_F(RunningSteps, AgentsStartAndDescribeBothSides)
{
    WorkItem work = itemOf(tablePair("S", "T"), low_->port(), low_->port());
    run(work, [&](RunningWorkItemImp& running) {
        RHS_DBSort source(0, work);
        RHS_DBSort target(1, work);
        ASSERT_TRUE(running.startRHSAgent(0, source));
        ASSERT_TRUE(running.startRHSAgent(1, target));
        MetaTableDescription sourceDescription;
        MetaTableDescription targetDescription;
        ASSERT_TRUE(running.getTableDescriptions(0, source, work.getComparePair(), sourceDescription));
        ASSERT_TRUE(running.getTableDescriptions(1, target, work.getComparePair(), targetDescription));
        // AMT is described too, although it is unmapped, and the columns keep the table's own
        // order.
        EXPECT_EQ((std::vector<std::string>{"ID", "NAME", "AMT"}), columnNames(sourceDescription));
        EXPECT_EQ((std::vector<std::string>{"ID", "NAME", "AMT"}), columnNames(targetDescription));
        EXPECT_TRUE(hasIndexOn(sourceDescription, "ID"));
        EXPECT_TRUE(hasIndexOn(targetDescription, "ID"));
        // Successful starts and descriptions leave `errorCount` at 0.
        EXPECT_EQ(0, running.errorCount);
    });
}

TEST_F(RunningSteps, AgentFailuresGoToThePairReport)
{
    LogCapture log;
    // No manager is running on this port, so the source agent cannot start.
    const uint16_t nobody = uint16_t(freePort());
    // Table NOPE does not exist, so the target agent starts but cannot describe it.
    WorkItem work = itemOf(tablePair("S", "NOPE"), nobody, low_->port());
    run(work, [&](RunningWorkItemImp& running) {
        RHS_DBSort source(0, work);
        EXPECT_FALSE(running.startRHSAgent(0, source));
        // Each failed step adds exactly one to `errorCount`: 1 after the start and 2 after the
        // description.
        EXPECT_EQ(1, running.errorCount);

        RHS_DBSort target(1, work);
        ASSERT_TRUE(running.startRHSAgent(1, target));
        MetaTableDescription description;
        EXPECT_FALSE(running.getTableDescriptions(1, target, work.getComparePair(), description));
        EXPECT_EQ(2, running.errorCount);
    });
    const std::string text = pairText("p1");
    // In the report, the failure message and the agent's error are on separate lines.
    EXPECT_NE(std::string::npos, text.find("Could not start source RHS agent.\nAgent error (")) << text;
    EXPECT_NE(std::string::npos, text.find("Could not get table description from target RHS agent.\nAgent error ("))
        << text;
    // The server's log says it too, as an error, in one line each.
    EXPECT_EQ(2u, log.count("KORVESSA ERROR   000000 RunningWorkItemImp::compare() ")) << log.text();
    // In the log, the same text sits on one line, joined by a space and preceded by the thread id
    // and run id.
    const std::regex failure(R"(KORVESSA ERROR   000000 RunningWorkItemImp::compare\(\) \(threadId=\d+, [^)]*\)\) )"
                             R"(Compare pair 'p1' failed: Could not start source RHS agent\. Agent error \(.+\))");
    EXPECT_TRUE(std::regex_search(log.text(), failure)) << log.text();
    EXPECT_TRUE(log.contains("Compare pair 'p1' failed: Could not get table description from target RHS agent. "
                             "Agent error ("))
        << log.text();
}

// An agent that cannot open its database: the report and the log give the
// agent's reason whole, with the file it tried.
TEST_F(RunningSteps, AnAgentsReasonReachesThePairReportWholeAndNamesTheFile)
{
    LogCapture log;
    const std::string missing = dbDir_->file("no-such-folder/missing.db");
    // The manager is given a database path inside a folder that does not exist, so its agent
    // cannot open it.
    ManagerProcess manager(missing, dbDir_->path());
    WorkItem work = itemOf(tablePair("S", "T"), manager.port(), low_->port());
    run(work, [&](RunningWorkItemImp& running) {
        RHS_DBSort source(0, work);
        EXPECT_FALSE(running.startRHSAgent(0, source));
    });
    // The expected reason repeats the full path, which shows the agent's text is passed through
    // unchanged.
    const std::string reason = "cannot open the database file " + missing + " read-only: unable to open database file";
    EXPECT_NE(std::string::npos, pairText("p1").find(reason)) << pairText("p1");
    EXPECT_TRUE(log.contains("Compare pair 'p1' failed: Could not start source RHS agent. Agent error ("))
        << log.text();
    EXPECT_TRUE(log.contains(reason)) << log.text();
}

TEST_F(RunningSteps, SystemMappingChecks)
{
    struct Case {
        const char* what;
        const char* table;
        bool keysMapped;
        bool columnsMapped;
        bool ok;
    };
    // With keys system-mapped, the unkeyed NK fails with "Table has no keys defined.". The keyed S
    // passes, including when only the columns are system-mapped.
    const Case cases[] = {
        {"keys system-mapped, no key", "NK", true, false, false},
        {"columns system-mapped, user keys", "S", false, true, true},
        {"both system-mapped, keyed", "S", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVComparePair definition = tablePair(c.table, c.table);
        definition.setPkeySystemMapped(c.keysMapped);
        definition.setColsSystemMapped(c.columnsMapped);
        WorkItem work = itemOf(definition, low_->port(), low_->port());
        run(work, [&](RunningWorkItemImp& running) {
            RHS_DBSort source(0, work);
            RHS_DBSort target(1, work);
            ASSERT_TRUE(running.startRHSAgent(0, source));
            ASSERT_TRUE(running.startRHSAgent(1, target));
            MetaTableDescription s, t;
            ASSERT_TRUE(running.getTableDescriptions(0, source, work.getComparePair(), s));
            ASSERT_TRUE(running.getTableDescriptions(1, target, work.getComparePair(), t));
            EXPECT_EQ(c.ok, running.checkSystemMapping(source, target, s, t, work.getComparePair()));
            // A failed check counts one error and writes its message to the report once.
            EXPECT_EQ(c.ok ? 0 : 1, running.errorCount);
        });
        const std::string text = pairText("p1");
        EXPECT_EQ(c.ok ? 0u : 1u, countText(text, "Table has no keys defined.\n")) << text;
    }
    // With neither flag nothing is asked: streams that never reached an agent pass.
    const uint16_t nobody = uint16_t(freePort());
    // `tablePair` sets neither flag. The check then passes with empty descriptions and no agent
    // ever started, even though nothing listens on the port.
    WorkItem work = itemOf(tablePair("S", "T"), nobody, nobody);
    run(work, [&](RunningWorkItemImp& running) {
        RHS_DBSort source(0, work);
        RHS_DBSort target(1, work);
        MetaTableDescription none;
        EXPECT_TRUE(running.checkSystemMapping(source, target, none, none, work.getComparePair()));
        EXPECT_EQ(0, running.errorCount);
    });
}

TEST_F(RunningSteps, ValidationFailureWritesItsMessage)
{
    QVComparePair definition = tablePair("S", "T");
    // MISSING is in neither table, so validation fails, counts one error and names the source
    // column.
    definition.getLiteralColumnPairs().append(
        QVColumnPair(column("MISSING", QVFormat::String), column("MISSING", QVFormat::String)));
    WorkItem work = itemOf(definition, low_->port(), low_->port());
    run(work, [&](RunningWorkItemImp& running) {
        RHS_DBSort source(0, work);
        RHS_DBSort target(1, work);
        ASSERT_TRUE(running.startRHSAgent(0, source));
        ASSERT_TRUE(running.startRHSAgent(1, target));
        MetaTableDescription s, t;
        ASSERT_TRUE(running.getTableDescriptions(0, source, work.getComparePair(), s));
        ASSERT_TRUE(running.getTableDescriptions(1, target, work.getComparePair(), t));
        EXPECT_FALSE(running.validateMapping(source, target, s, t, work.getComparePair()));
        EXPECT_EQ(1, running.errorCount);
    });
    const std::string text = pairText("p1");
    EXPECT_NE(std::string::npos, text.find("\nSource column 'MISSING' not found in source table '")) << text;
}

TEST_F(RunningSteps, NullOrdering)
{
    struct Case {
        ManagerProcess** source;
        ManagerProcess** target;
        const char* sortUsing;
        bool nullsHigh;
    };
    // With "database" sorting, nulls end up low only when both agents report low. With "server"
    // sorting, the two cases shown end low even when an agent reports high.
    const Case cases[] = {
        {&low_, &low_, "database", false},
        {&high_, &low_, "database", true},
        {&high_, &high_, "database", true},
        {&none_, &none_, "database", true},
        {&high_, &low_, "server", false},
        {&high_, &high_, "server", false},
        // An agent that says nothing counts as "high": against "low" the two
        // differ, against "high" they agree; nulls sort high either way.
        {&none_, &low_, "database", true},
        {&low_, &none_, "database", true},
        {&none_, &high_, "database", true},
    };
    for (const Case& c : cases) {
        // The case's index, taken by pointer difference, identifies the failing row in the trace.
        SCOPED_TRACE(std::to_string(&c - cases));
        WorkItem work = itemOf(tablePair("S", "T"), (*c.source)->port(), (*c.target)->port(),
                               params({{QVProfile::SortUsing, c.sortUsing}}));
        // The flag starts at the opposite of the expected value, so a pass proves the step set it.
        work.setNullsHigh(!c.nullsHigh);
        run(work, [&](RunningWorkItemImp& running) {
            RHS_DBSort source(0, work);
            RHS_DBSort target(1, work);
            ASSERT_TRUE(running.startRHSAgent(0, source));
            ASSERT_TRUE(running.startRHSAgent(1, target));
            running.setNullOrdering(source, target);
        });
        EXPECT_EQ(c.nullsHigh, work.isNullsHigh());
    }
}

TEST_F(RunningSteps, RunStateAndCancellation)
{
    WorkItem work = itemOf(pair("p1", 11), low_->port(), low_->port());
    unsigned runnerThread = 0;
    run(work, [&](RunningWorkItemImp& running) {
        // A registered state is already running and is named after the operation and the run id.
        // The 42 comes from the fixture's item.
        RunState state = running.registerRunState();
        runnerThread = unsigned(running.threadId);
        EXPECT_EQ(RunState::state_running, state.getState());
        EXPECT_EQ("doCompare(runid=(42, 1, 1))", state.getName());
        EXPECT_FALSE(running.isCancelled());
    });
    // After the turn, the manager still lists one thread, with the id the runner reported, under
    // the same name.
    std::vector<RunStateThreadInfo> threads = work.getRunStateMgr().getThreadInfos();
    ASSERT_EQ(1u, threads.size());
    EXPECT_EQ(runnerThread, threads[0].getThreadId());
    EXPECT_EQ("doCompare(runid=(42, 1, 1))", threads[0].getName());

    // Cancelled statistics: the pair ends cancelled and counts once.
    job_.getStatsHandle().comparePairStarted();
    // The pair is counted as started on the job and the group, so that cancelling moves one pair
    // from running to cancelled.
    group_.getStatsHandle().comparePairStarted();
    // The cancellation is set before the turn starts, so `isCancelled` sees it at once.
    work.getComparePairInfo().getStatsHandle().cancel();
    run(work, [&](RunningWorkItemImp& running) {
        EXPECT_TRUE(running.isCancelled());
        // Asking twice must still count the cancellation only once, as the totals below check.
        EXPECT_TRUE(running.isCancelled());
    });
    // A cancelled pair still gets its initial compare stop time.
    EXPECT_TRUE(work.getInitialCompareStop().isValid());
    EXPECT_EQ(1, int(job_.getStatsHandle().stats()->cancelled));
    EXPECT_EQ(1, int(group_.getStatsHandle().stats()->cancelled));
    EXPECT_EQ(0, int(job_.getStatsHandle().stats()->running));
}

TEST_F(RunningSteps, SubmittedLines)
{
    WorkItem work = itemOf(pair("p1", 11), low_->port(), low_->port());
    // The report starts out closed, yet its head is written below, so `writeSubmitted` opens the
    // pair report itself.
    work.getComparePairInfo().getReport().close();
    job_.getStatsHandle().comparePairStarted();
    group_.getStatsHandle().comparePairStarted();
    run(work, [&](RunningWorkItemImp& running) { EXPECT_TRUE(running.writeSubmitted()); });
    // Matches a date-time such as "2026-03-04 10:00:00".
    const std::string dateTime = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
    // `regex_match` needs the whole job text, so exactly one line was written. The job line reads
    // "1 of 3" and the group line "1 of 2", counted from the fixture's job and group.
    EXPECT_TRUE(std::regex_match(
        jobText(), std::regex(dateTime + "\\. Submitted \\(1 of 3\\) Group \\(G1\\), Compare Pair \\(p1\\) RunId "
                                         "\\(runid=\\(42, 1, 1\\)\\)\\.\n")))
        << jobText();
    EXPECT_TRUE(std::regex_match(
        groupText(),
        std::regex(dateTime +
                   "\\. Submitted \\(1 of 2\\) Compare Pair \\(p1\\) RunId \\(runid=\\(42, 1, 1\\)\\)\\.\n")))
        << groupText();
    // Then the head of the pair's own report: banner, run parameters, profile.
    const std::string head = pairText("p1");
    EXPECT_NE(std::string::npos, head.find("Run ID: (runid=(42, 1, 1))\n")) << head;
    EXPECT_NE(std::string::npos, head.find("Compare Parameters:")) << head;

    // A directory where the pair's report should be: both lines, a log line, false.
    QVComparePair blocked = pair("p2", 12);
    // Pair number 2 gives the second Submitted line in both the job and the group.
    WorkItem second = item(blocked, 2);
    // A directory in place of p2.rpt makes opening the pair report fail.
    dir_.makeDir("p2.rpt");
    job_.getStatsHandle().comparePairStarted();
    group_.getStatsHandle().comparePairStarted();
    run(second, [&](RunningWorkItemImp& running) { EXPECT_FALSE(running.writeSubmitted()); });
    // Both Submitted lines are still written, with the counters at 2, even though the step returns
    // false.
    EXPECT_EQ(1u, countText(jobText(), "Submitted (2 of 3) Group (G1), Compare Pair (p2)"));
    EXPECT_EQ(1u, countText(groupText(), "Submitted (2 of 2) Compare Pair (p2)"));
    // The failure goes to the log as a line from `writeSubmitted` that names a file open error.
    EXPECT_TRUE(log_.contains("RunningWorkItemImp::writeSubmitted() (threadId=")) << log_.text();
    EXPECT_TRUE(log_.contains("File open error (")) << log_.text();
}

TEST_F(RunningSteps, ConfirmStepForms)
{
    struct Case {
        const char* doStep;
        const char* concurrent;
        bool skip;
        bool spooled;
    };
    // With the step turned off, it is skipped. Concurrent confirmation needs no spool file, while
    // non-concurrent confirmation spools to the OOS path plus ".tmp".
    const Case cases[] = {
        {"false", "true", true, false},
        {"true", "true", false, false},
        {"true", "false", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        WorkItem work = item(pair("p1", 11), 1,
                             params({{QVProfile::DoCOOSStep, c.doStep}, {QVProfile::COOSConcurrent, c.concurrent}}));
        // The OOS path only has to be set; `coosForm` derives the spool path from it.
        const std::string oosPath = dir_.path() + "/oos/daily_run/00000042/G1/p1.oos";
        work.getComparePairInfo().setOosFileName(oosPath);
        run(work, [&](RunningWorkItemImp& running) {
            const RunningWorkItemImp::COOSForm form = running.coosForm();
            EXPECT_EQ(c.skip, form.skip);
            EXPECT_EQ(c.spooled ? oosPath + ".tmp" : std::string(), form.spoolPath);
            // `mkCOOS` returns a valid object in every form, including the skipped one.
            COOS coos = running.mkCOOS(TableInfo("S"), TableInfo("T"));
            EXPECT_TRUE(coos.isValid());
        });
    }
}

TEST_F(RunningSteps, OutOfSyncFileOutput)
{
    struct Case {
        const char* format;
        bool kept;
    };
    // In all three formats the file exists while the run is going on. After the turn, binary and
    // both keep it and xml removes it.
    for (const Case& c : {Case{"binary", true}, Case{"both", true}, Case{"xml", false}}) {
        SCOPED_TRACE(c.format);
        WorkItem work = item(pair("p1", 11), 1, params({{QVProfile::ProfileGeneralOOSFormat, c.format}}));
        const std::string path = dir_.file("p1.oos");
        // Removes any file left by the previous case, so the existence checks reflect only this
        // case.
        std::remove(path.c_str());
        run(work, [&](RunningWorkItemImp& running) {
            std::pair<bool, COOSFileOutput> output = running.openOOSOutput();
            ASSERT_TRUE(output.first);
            EXPECT_TRUE(fileExists(path)) << "written during the run";
            // The output is closed before the turn ends, ahead of the check on whether the file
            // was kept.
            output.second.close();
        });
        EXPECT_EQ(c.kept, fileExists(path));
    }
    WorkItem work = item(pair("p1", 11), 1);
    // The folder does not exist, so opening the OOS file fails.
    work.getComparePairInfo().setOosFileName(dir_.file("missing/folder/p1.oos"));
    run(work, [&](RunningWorkItemImp& running) {
        EXPECT_FALSE(running.openOOSOutput().first);
        // `openOOSOutput` reports its failure through its result and leaves `errorCount`
        // unchanged.
        EXPECT_EQ(0, running.errorCount) << "the caller counts it";
    });
    // The open failure is logged as a line from `openOOSOutput` that names a file open error.
    EXPECT_TRUE(log_.contains("RunningWorkItemImp::openOOSOutput() (threadId=")) << log_.text();
    EXPECT_TRUE(log_.contains("File open error (")) << log_.text();
}

} // namespace
