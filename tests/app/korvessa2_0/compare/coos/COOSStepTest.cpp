// The confirm-out-of-sync step against korvagent on loopback: two SQLite
// tables that differ in ten rows, the records the row-hash streams would
// write, the out-of-sync file, the report and the run state; and against
// scripted agents whose check answers never come or refuse.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../../run/InterruptedReport.h"
#include "FileText.h"
#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "ScriptedAgentHost.h"
#include "loopback_peer.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/coos/COOS.h"
#include "app/korvessa2_0/compare/coos/COOSAgentImp.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/ComparePairInfo.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/state/RunState.h"

namespace {

class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(7); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

std::string be16(int v)
{
    return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// A row image of (column id, value) as a row-hash stream reads it.
std::string image(const std::vector<std::pair<int, std::string>>& values)
{
    std::string ids, lengths, data;
    for (const auto& v : values) {
        ids += be16(v.first);
        lengths += be16(int(v.second.size()));
        data += v.second;
    }
    return be16(int(values.size())) + ids + lengths + data;
}

std::string row(int key, const std::string& value)
{
    return image({{0, std::to_string(key)}, {1, value}});
}
RowBuffer view(const std::string& bytes)
{
    return RowBuffer(bytes.data(), int32_t(bytes.size()), 0);
}

QVColumn column(const char* name, QVFormat::Format format)
{
    QVColumn c(name);
    c.setFormat(format);
    return c;
}

QVConnection connectionTo(uint16_t port)
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    connection.setAttribute(QVConnection::Username, "user");
    connection.setAttribute(QVConnection::Password, "secret");
    return connection;
}

// One record as the merge writes it: optype, source row, target row.
struct Difference {
    int32_t optype;
    std::string source;
    std::string target;
};

// 1000 rows per side; 3 changed (k 10, 20, 30), 4 only in the source
// (k 101-104), 3 only in the target (k 2001-2003).
// A step started on a record queue, writing the pair's out-of-sync file.
struct QueuedStep {
    QueuedStep(const WorkItem& item, const std::string& oosPath, const std::string& spool = "", bool skip = false)
        : output(oosPath, false), step(item, TableInfo("t"), TableInfo("t"), spool, skip)
    { }
    // Opens the file and starts the step on the queue.
    bool start() { return output.open() && step.start(COOSQueueInput(queue), output); }

    COOSQueueOutput queue;
    COOSFileOutput output;
    COOS step;
};

class COOSStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string rows = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                 "INSERT INTO t SELECT i, 'value ' || i FROM n;";
        sqliteExec(sourceDb, rows);
        sqliteExec(targetDb, rows + "UPDATE t SET v = 'changed' WHERE k IN (10, 20, 30);"
                                    "DELETE FROM t WHERE k IN (101, 102, 103, 104);"
                                    "INSERT INTO t VALUES (2001, 'extra 1'), (2002, 'extra 2'), (2003, 'extra 3');");
        for (int k : {10, 20, 30})
            differences.push_back({1, row(k, "value " + std::to_string(k)), row(k, "changed")});
        for (int k : {101, 102, 103, 104})
            differences.push_back({3, row(k, "value " + std::to_string(k)), ""});
        for (int k : {2001, 2002, 2003})
            differences.push_back({2, "", row(k, "extra " + std::to_string(k - 2000))});
    }

    // A work item on the two managers with the report opened.
    WorkItem makeItem(uint16_t sourcePort, uint16_t targetPort, const QVProfile& profile = QVProfile())
    {
        QVComparePair pair;
        pair.setName("P1");
        pair.setSrcSchemaName("main");
        pair.setSrcTableName("t");
        pair.setTargSchemaName("main");
        pair.setTargTableName("t");
        pair.getKeyColumnPairs().append(QVColumnPair(column("k", QVFormat::Number), column("k", QVFormat::Number)));
        pair.getLiteralColumnPairs().append(QVColumnPair(column("v", QVFormat::String), column("v", QVFormat::String)));
        WorkItem item(pair);
        item.setSrcConnection(connectionTo(sourcePort));
        item.setTargConnection(connectionTo(targetPort));
        item.getSessionParams().setFromProfile(profile);
        item.setRunId(RunID(7, 1, 1));
        item.getComparePairInfo().getReport().setFileName(reportPath);
        item.getComparePairInfo().getReport().open();
        return item;
    }

    // Hands the first difference to a step through its queue.
    bool writeFirstDifference(COOSQueueOutput& queue) const
    {
        const Difference& d = differences.front();
        return queue.write(d.optype, 1, 0, int64_t(std::time(nullptr)), view(d.source), view(d.target), 0);
    }

    // Feeds the records and the end record through a queue into the step.
    COOS run(const WorkItem& item, const std::vector<Difference>& records, const std::string& spool = "",
             bool skip = false)
    {
        QueuedStep s(item, oosPath, spool, skip);
        EXPECT_TRUE(s.start());
        const int64_t now = int64_t(std::time(nullptr));
        for (const Difference& d : records)
            EXPECT_TRUE(s.queue.write(d.optype, 1, 0, now, view(d.source), view(d.target), 0));
        EXPECT_TRUE(s.queue.write(1, 1, 0, now, RowBuffer(), RowBuffer(), 1));
        s.step.wait();
        s.output.close();
        return s.step;
    }

    std::vector<OOSRec> readBack()
    {
        COOSFileInput file(oosPath);
        COOSInput input(file);
        std::vector<OOSRec> records;
        if (!input.open())
            return records;
        EXPECT_FALSE(input.readHeader().hasError());
        for (OOSRec rec = input.read(); !rec.getFlag(); rec = input.read())
            records.push_back(rec);
        EXPECT_EQ(input.getErrorText(), "");
        return records;
    }

    TempDir dir;
    std::string sourceDb = dir.file("source.db");
    std::string targetDb = dir.file("target.db");
    std::string reportPath = dir.file("pair.rpt");
    std::string oosPath = dir.file("pair.oos");
    std::vector<Difference> differences;
};

QVProfile profileOf(const std::vector<std::pair<int32_t, const char*>>& settings)
{
    QVProfile profile;
    for (const auto& s : settings)
        profile.setValue(QVProfile::toAttribute(s.first), QVProfileValue(s.second, false));
    return profile;
}

std::string rowText(const OOSRowBuffer& row)
{
    return std::string(row.getData() ? row.getData() : "", size_t(row.getLength()));
}

TEST_F(COOSStepTest, ConfirmsWhatIsStillOutOfSync)
{
    // Two differences are repaired in the target first.
    sqliteExec(targetDb, "UPDATE t SET v = 'value 10' WHERE k = 10; INSERT INTO t VALUES (101, 'value 101');");
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item =
        makeItem(sourceManager.port(), targetManager.port(), profileOf({{303, "true"}, {301, "info"}}));
    LogCapture log;
    const COOS step = run(item, differences);

    EXPECT_EQ(step.getErrorCount(), 0) << log.text();
    EXPECT_EQ(step.getCounts(), 10u);
    EXPECT_EQ(step.getTotals(), 8u);
    const std::vector<OOSRec> records = readBack();
    ASSERT_EQ(records.size(), 8u) << log.text();
    std::vector<int32_t> optypes;
    for (const OOSRec& rec : records) {
        EXPECT_EQ(rec.getStatus(), 1);
        optypes.push_back(rec.getOptype());
    }
    EXPECT_EQ(optypes, (std::vector<int32_t>{1, 1, 3, 3, 3, 2, 2, 2}));
    // The rows are the re-read ones, each side with its own column numbers.
    EXPECT_NE(rowText(records[0].getTargetRow()).find("changed"), std::string::npos);
    EXPECT_NE(rowText(records[2].getSourceRow()).find("value 102"), std::string::npos);
    EXPECT_EQ(rowText(records[2].getTargetRow()), "");
    EXPECT_NE(rowText(records[5].getTargetRow()).find("extra 1"), std::string::npos);

    const std::string report = readFile(reportPath);
    EXPECT_NE(report.find("Starting  Korvagt session for source COOS at "), std::string::npos) << report;
    EXPECT_NE(report.find("COOS source Agent Information:"), std::string::npos) << report;
    EXPECT_NE(report.find("*** Summarizing Confirm Out-of-Sync Step ***"), std::string::npos) << report;
    EXPECT_NE(report.find("                Rows confirmed: 10\n"), std::string::npos) << report;
    // The summary's blocks name each operation's own count.
    EXPECT_NE(report.find("*** Summarizing Persistently Out-of-Sync Rows ***\n\n"
                          "              Rows out-of-sync: 8\n"
                          "                       inserts: 3\n"
                          "                       updates: 2\n"
                          "                       deletes: 3\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("*** Summarizing In-Sync-after-In-Flight Rows ***\n\n"
                          "  Rows in-sync-after-in-flight: 2\n"
                          "                       inserts: 1\n"
                          "                       updates: 1\n"
                          "                       deletes: 0\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Persistent out of sync row (optype: update)"), std::string::npos) << report;
    EXPECT_NE(report.find("  source row values:"), std::string::npos) << report;
    EXPECT_NE(report.find("tables out-of-sync: source "), std::string::npos) << report;

    const ComparePairStatsCounters& counters = *item.getComparePairInfo().getStatsHandle().stats();
    EXPECT_EQ(uint64_t(counters.updatesOOS), 2u);
    EXPECT_EQ(uint64_t(counters.insertsOOS), 3u);
    EXPECT_EQ(uint64_t(counters.deletesOOS), 3u);
    EXPECT_EQ(uint64_t(counters.updatesInSyncAfterInFlight), 1u);
    EXPECT_EQ(uint64_t(counters.insertsInSyncAfterInFlight), 1u);
    EXPECT_NE(log.text().find("state_finished"), std::string::npos) << log.text();
}

TEST_F(COOSStepTest, SerialVariantGivesTheSameFileAndLeavesNoSpool)
{
    sqliteExec(targetDb, "UPDATE t SET v = 'value 10' WHERE k = 10; INSERT INTO t VALUES (101, 'value 101');");
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
    const std::string spool = oosPath + ".tmp";
    const COOS step = run(item, differences, spool);
    EXPECT_EQ(step.getErrorCount(), 0);
    EXPECT_EQ(readBack().size(), 8u);
    EXPECT_FALSE(dir.exists("pair.oos.tmp"));
}

TEST_F(COOSStepTest, OnlyTheEndRecordStartsNoAgent)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), sourceManager.port(), profileOf({{301, "info"}}));
    LogCapture log;
    const COOS step = run(item, {});
    EXPECT_EQ(step.getErrorCount(), 0);
    EXPECT_EQ(step.getCounts(), 0u);
    EXPECT_EQ(readFile(oosPath), "");
    EXPECT_EQ(log.text().find("Starting agent"), std::string::npos);
    EXPECT_NE(readFile(reportPath).find("tables in sync: source "), std::string::npos) << readFile(reportPath);
    EXPECT_NE(log.text().find("state_finished"), std::string::npos) << log.text();
}

TEST_F(COOSStepTest, MaximumEndsConfirming)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port(), profileOf({{304, "2"}}));
    const std::vector<Difference> five(differences.begin(), differences.begin() + 5);
    const COOS step = run(item, five);
    EXPECT_EQ(step.getErrorCount(), 0);
    EXPECT_EQ(step.getCounts(), 2u);
    EXPECT_EQ(readBack().size(), 2u);
    const std::string report = readFile(reportPath);
    EXPECT_EQ(countText(report, "Maximum records out of sync 2 reached in confirm-out-of-sync step"), 1u) << report;
}

TEST_F(COOSStepTest, ManagerDownIsOneErrorAndNoRecord)
{
    const WorkItem item = makeItem(1, 1);
    LogCapture log;
    const COOS step = run(item, differences);
    EXPECT_EQ(step.getErrorCount(), 1);
    EXPECT_EQ(readFile(oosPath), "");
    EXPECT_NE(log.text().find("Could not start Korvagt for source COOS. Agent error ("), std::string::npos)
        << log.text();
    EXPECT_NE(readFile(reportPath).find("Could not start Korvagt for source COOS. Agent error ("), std::string::npos);
    EXPECT_NE(log.text().find("state_error"), std::string::npos) << log.text();
}

// One side's confirm agent cannot start (nothing listens at its manager's
// port): one error and no record, and the report of the steps done in turn,
// source first, up to the failure; the target's lines only once the
// source's agent has started.
TEST_F(COOSStepTest, OneSideDownGivesTheReportOfTheStepsInTurn)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const std::string start = "Starting  Korvagt session for %s COOS at [-0-9: ]+\\.\n";
    const auto startOf = [&](const char* side) { return std::regex_replace(start, std::regex("%s"), side); };
    const uint16_t nobody = closedPort();
    for (const bool sourceDown : {true, false}) {
        SCOPED_TRACE(sourceDown ? "source down" : "target down");
        const WorkItem item =
            sourceDown ? makeItem(nobody, targetManager.port()) : makeItem(sourceManager.port(), nobody);
        const COOS step = run(item, differences);
        EXPECT_EQ(step.getErrorCount(), 1);
        EXPECT_EQ(readFile(oosPath), "");
        const std::string report = readFile(reportPath);
        const size_t first = report.find("Starting  Korvagt session for ");
        ASSERT_NE(first, std::string::npos) << report;
        const std::string failure = "Could not start Korvagt for %s COOS\\. Agent error \\([^\n]*\\), \\([^\n]*\\)\n";
        const std::string expected =
            sourceDown ? startOf("source") + std::regex_replace(failure, std::regex("%s"), "source")
                       : startOf("source") + "\nCOOS source Agent Information:\n(    [^\n]*\n)*\n" + startOf("target") +
                             std::regex_replace(failure, std::regex("%s"), "target");
        EXPECT_TRUE(std::regex_search(report.substr(first), std::regex("^" + expected))) << report.substr(first);
        if (sourceDown)
            EXPECT_EQ(report.find("target COOS"), std::string::npos) << report;
        EXPECT_EQ(report.find("COOS target Agent Information"), std::string::npos) << report;
    }
}

// The confirm step's target manager is silent while the source's agent
// starts: a cancel ends the step, with the report of the steps done in turn.
TEST_F(COOSStepTest, ACancelEndsTheStepWhileTheTargetManagerIsSilent)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    // Takes the connection and the request, never answers.
    uint16_t silentPort = 0;
    const int silentListener = listenLoopback(&silentPort);
    const WorkItem item = makeItem(sourceManager.port(), silentPort);
    LogCapture log;
    QueuedStep s(item, oosPath);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(writeFirstDifference(s.queue));
    // Cancelled once the source's agent has started and logged on (its
    // information is in the report) and the target's request has reached the
    // silent manager: the step then waits for an answer that never comes, and
    // only the cancel ends it. The two sides start side by side, so either
    // may come first.
    ASSERT_TRUE(waitForText(reportPath, "COOS source Agent Information:", 60000)) << log.text();
    pollfd connecting{silentListener, POLLIN, 0};
    ASSERT_EQ(poll(&connecting, 1, 60000), 1) << log.text();
    const int silent = accept(silentListener, nullptr, nullptr);
    ASSERT_GE(silent, 0);
    pollfd request{silent, POLLIN, 0};
    char byte = 0;
    ASSERT_EQ(poll(&request, 1, 60000), 1) << log.text();
    ASSERT_EQ(recv(silent, &byte, 1, MSG_PEEK), 1) << log.text();
    EXPECT_TRUE(s.step.cancel());
    s.step.wait();
    s.output.close();
    close(silent);
    close(silentListener);
    EXPECT_EQ(s.step.getCounts(), 0u);
    EXPECT_NE(log.text().find("Caught RWCancellation"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("state_cancelled"), std::string::npos) << log.text();
    const std::string report = readFile(reportPath);
    const size_t first = report.find("Starting  Korvagt session for ");
    ASSERT_NE(first, std::string::npos) << report;
    const std::regex expected(
        "^Starting  Korvagt session for source COOS at [-0-9: ]+\\.\n\nCOOS source Agent "
        "Information:\n(    [^\n]*\n)*\nStarting  Korvagt session for target COOS at [-0-9: ]+\\.\n"
        "Could not start Korvagt for target COOS\\. ");
    EXPECT_TRUE(std::regex_search(report.substr(first), expected)) << report.substr(first);
}

TEST_F(COOSStepTest, SkipVariantCopiesEveryRecordUnchanged)
{
    const WorkItem item = makeItem(1, 1);
    const COOS step = run(item, differences, "", true);
    EXPECT_EQ(step.getErrorCount(), 0);
    EXPECT_EQ(step.getTotals(), 10u);
    const std::vector<OOSRec> records = readBack();
    ASSERT_EQ(records.size(), 10u);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].getStatus(), 1);
        EXPECT_EQ(records[i].getOptype(), differences[i].optype);
    }
}

// A record whose check fails on either side, or whose row image cannot be
// translated, is an error row: one error, its messages in order, the record
// written and counted as the initial compare found it; every record after it
// is still confirmed.
TEST_F(COOSStepTest, AFailedCheckIsAnErrorRowAndTheRestIsConfirmed)
{
    const std::string lacksKey = image({{1, "x"}});
    const std::string cutShort = be16(5) + "xx";
    const struct {
        const char* name;
        Difference bad;
        std::vector<std::string> messages; // in the order they are logged
    } cases[] = {
        {"source answers an error",
         {1, lacksKey, row(5, "value 5")},
         {"Could not execute rqst-check-row-oos from Korvagt for source COOS. Agent error (1), (Row image lacks the "
          "key column k)"}},
        {"target answers an error",
         {1, row(5, "value 5"), lacksKey},
         {"Could not execute rqst-check-row-oos from Korvagt for target COOS. Agent error (1), (Row image lacks the "
          "key column k)"}},
        {"insert row cannot be translated",
         {3, cutShort, ""},
         {"Could not execute rqst-check-row-oos from Korvagt for source COOS. Agent error (1), (Row image header runs "
          "past its length)",
          "Malformed row image in an out-of-sync record of the source side for COOS."}},
        {"delete row cannot be translated",
         {2, "", cutShort},
         {"Could not execute rqst-check-row-oos from Korvagt for target COOS. Agent error (1), (Row image header runs "
          "past its length)",
          "Malformed row image in an out-of-sync record of the target side for COOS."}},
    };
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three updates that stay out of sync, the bad record, then the rest.
        std::vector<Difference> records(differences.begin(), differences.begin() + 3);
        records.push_back(c.bad);
        records.insert(records.end(), differences.begin() + 3, differences.end());
        const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
        LogCapture log;
        const COOS step = run(item, records);

        EXPECT_EQ(step.getErrorCount(), 1);
        EXPECT_EQ(step.getErrorRows(), 1u);
        EXPECT_EQ(step.getCounts(), 11u);
        EXPECT_EQ(step.getTotals(), 11u);
        const std::vector<OOSRec> written = readBack();
        ASSERT_EQ(written.size(), 11u) << log.text();
        std::vector<int32_t> optypes;
        for (const OOSRec& rec : written) {
            EXPECT_EQ(rec.getStatus(), 1);
            optypes.push_back(rec.getOptype());
        }
        EXPECT_EQ(optypes, (std::vector<int32_t>{1, 1, 1, c.bad.optype, 3, 3, 3, 3, 2, 2, 2}));
        // The error row holds the rows the record came with, as they came.
        EXPECT_EQ(rowText(written[3].getSourceRow()), c.bad.optype == 2 ? "" : c.bad.source);
        EXPECT_EQ(rowText(written[3].getTargetRow()), c.bad.optype == 3 ? "" : c.bad.target);

        const ComparePairStatsCounters& counters = *item.getComparePairInfo().getStatsHandle().stats();
        EXPECT_EQ(uint64_t(counters.updatesOOS), c.bad.optype == 1 ? 4u : 3u);
        EXPECT_EQ(uint64_t(counters.insertsOOS), c.bad.optype == 3 ? 5u : 4u);
        EXPECT_EQ(uint64_t(counters.deletesOOS), c.bad.optype == 2 ? 4u : 3u);

        const std::string text = log.text();
        size_t at = 0;
        for (const std::string& message : c.messages) {
            const size_t found = text.find(message, at);
            EXPECT_NE(found, std::string::npos) << message << "\n" << text;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(countText(text, "rqst-check-row-oos from Korvagt"), 1u) << text;
        const std::string report = readFile(reportPath);
        EXPECT_EQ(countText(report, "rqst-check-row-oos from Korvagt"), 1u);
        EXPECT_EQ(countText(report, "Row could not be confirmed, written as found"), 1u) << report;
        EXPECT_NE(report.find("            Rows not confirmed: 1\n"), std::string::npos) << report;
        EXPECT_NE(report.find("              Rows out-of-sync: 11\n"), std::string::npos) << report;
        // The step ends in error only once every record is through.
        EXPECT_NE(text.find("state_error"), std::string::npos) << text;
    }
}

// An agent that goes away after five checks: the records it answered are
// confirmed, every later one is an error row written as found, and nothing
// is lost from the file or the counts.
TEST_F(COOSStepTest, ALostAgentLeavesTheRestWrittenUnconfirmed)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path(), {"--test-end-after-checks", "5"});
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
    LogCapture log;
    const COOS step = run(item, differences);

    EXPECT_EQ(step.getErrorCount(), 5) << log.text();
    EXPECT_EQ(step.getErrorRows(), 5u);
    EXPECT_EQ(step.getCounts(), 10u);
    EXPECT_EQ(step.getTotals(), 10u);
    const std::vector<OOSRec> written = readBack();
    ASSERT_EQ(written.size(), 10u) << log.text();
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i].getStatus(), 1);
        EXPECT_EQ(written[i].getOptype(), differences[i].optype);
    }
    // Written as found: the rows the records came with.
    EXPECT_EQ(rowText(written[9].getTargetRow()), differences[9].target);
    const ComparePairStatsCounters& counters = *item.getComparePairInfo().getStatsHandle().stats();
    EXPECT_EQ(uint64_t(counters.updatesOOS), 3u);
    EXPECT_EQ(uint64_t(counters.insertsOOS), 4u);
    EXPECT_EQ(uint64_t(counters.deletesOOS), 3u);
    const std::string report = readFile(reportPath);
    EXPECT_NE(report.find("Korvagt for target COOS"), std::string::npos) << report;
    EXPECT_NE(report.find("            Rows not confirmed: 5\n"), std::string::npos) << report;
    EXPECT_NE(log.text().find("state_error"), std::string::npos);
}

// An out-of-sync file that takes no bytes fails the step at its header,
// although the file's writes are gathered: one error with its report line,
// and the records drained unconfirmed and uncounted.
TEST_F(COOSStepTest, AnOutputThatTakesNoBytesFailsTheStepAtItsHeader)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
    LogCapture log;
    oosPath = "/dev/full";
    const COOS step = run(item, differences);

    EXPECT_EQ(step.getErrorCount(), 1) << log.text();
    EXPECT_EQ(step.getCounts(), 0u);
    EXPECT_EQ(step.getTotals(), 0u);
    const std::string report = readFile(reportPath);
    EXPECT_EQ(countText(report, "Error writing to OOS file /dev/full\nWrite error code=(28)"), 1u) << report;
    EXPECT_NE(log.text().find("state_error"), std::string::npos) << log.text();
}

// A scripted agent for both sides: it describes table t (k, v), takes every
// other request, and answers each check with `check`.
ScriptedAgentHost::Script scriptedSides(const ScriptedAgentHost::Reply& check)
{
    return [check](const std::string& request) {
        if (request.find("type=\"rqst-table-metadata\"") != std::string::npos)
            return ScriptedAgentHost::text("<IPC code=\"0\"><table-info name=\"t\" type=\"sql\"><columns>"
                                           "<col name=\"k\" idx=\"0\" typenum=\"2\" type=\"NUMBER\"/>"
                                           "<col name=\"v\" idx=\"1\" typenum=\"3001\" type=\"VARCHAR2\"/>"
                                           "</columns></table-info></IPC>");
        if (request.find("type=\"rqst-check-row-oos\"") != std::string::npos)
            return check;
        return ScriptedAgentHost::ok();
    };
}

// An agent's answer to a check: the flags and the row image that follow the
// reply's text.
ScriptedAgentHost::Reply checkAnswer(const std::string& payload)
{
    return {true, std::string("<IPC code=\"0\"/>") + '\0' + payload};
}

// A row's line and its values reach the report in one block while another
// thread prints to the same report, whatever the check made of the row:
// nothing comes between them.
TEST_F(COOSStepTest, ARowsLineAndItsValuesReachTheReportWhole)
{
    // Check answers: in flight (Y), duplicate (D) or neither (N), then
    // whether the row is present, four bytes and the row image.
    const std::string a = "NY1234" + row(5, "a");
    const std::string b = "NY1234" + row(5, "b");
    const struct {
        const char* what;
        std::string source, target;
        const char* line;
    } cases[] = {
        {"persistent", a, b, "Persistent out of sync row (optype: update)"},
        {"in flight", a, "YY1234" + row(5, "b"), "Row in flight (optype: update)"},
        {"duplicate", "DY1234" + row(5, "a"), b, "Duplicate out of sync row (optype: "},
        {"now in sync", a, a, "Row now in sync (optype: update)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedAgentHost sourceHost(scriptedSides(checkAnswer(c.source)));
        ScriptedAgentHost targetHost(scriptedSides(checkAnswer(c.target)));
        // Record details and the rows now in sync are reported.
        const WorkItem item =
            makeItem(sourceHost.managerPort(), targetHost.managerPort(), profileOf({{303, "true"}, {1008, "true"}}));
        Report& report = item.getComparePairInfo().getReport();
        report = InterruptedReport(reportPath, InterruptedReport::AfterEveryPrint);
        ASSERT_TRUE(report.open());
        LogCapture log;
        const COOS step = run(item, {{1, row(5, "a"), row(5, "b")}});
        report.close();
        EXPECT_EQ(step.getErrorCount(), 0) << log.text();
        const std::string text = readFile(reportPath);
        const std::string values = "\n  source row values:\n";
        EXPECT_EQ(values, textAfterLine(text, c.line).substr(0, values.size())) << text;
    }
}

// A cancel that ends the wait for an agent's answer to a check ends the step
// cancelled; the record in flight is not an unconfirmed error row.
TEST_F(COOSStepTest, ACancelWhileWaitingForACheckAnswerIsNoErrorRow)
{
    ScriptedAgentHost host(scriptedSides(ScriptedAgentHost::silent()));
    const WorkItem item = makeItem(host.managerPort(), host.managerPort());
    LogCapture log;
    QueuedStep s(item, oosPath);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(writeFirstDifference(s.queue));
    // A check on the wire was flushed by the step on its way to the answer.
    const auto checked = [&host] {
        for (const std::string& request : host.agentRequests())
            if (request.find("type=\"rqst-check-row-oos\"") != std::string::npos)
                return true;
        return false;
    };
    for (int waited = 0; !checked() && waited < 30000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(checked()) << log.text();
    EXPECT_TRUE(s.step.cancel());
    s.step.wait();
    s.output.close();
    EXPECT_EQ(s.step.getErrorRows(), 0u);
    EXPECT_EQ(s.step.getErrorCount(), 0) << log.text();
    EXPECT_NE(log.text().find("state_cancelled"), std::string::npos) << log.text();
    EXPECT_EQ(readFile(reportPath).find("Row could not be confirmed"), std::string::npos);
}

// An update that could not be confirmed counts the longer of its two rows'
// bytes, whichever side holds it.
TEST_F(COOSStepTest, AnUnconfirmedUpdateCountsTheBytesOfItsLongerRow)
{
    ScriptedAgentHost host(scriptedSides(ScriptedAgentHost::text("<IPC code=\"1\" msg=\"refused\"/>")));
    const std::string shortRow = row(5, "v"), longRow = row(5, "a much longer value");
    const struct {
        const char* name;
        Difference update;
    } cases[] = {
        {"the source row is longer", {1, longRow, shortRow}},
        {"the target row is longer", {1, shortRow, longRow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkItem item = makeItem(host.managerPort(), host.managerPort());
        const COOS step = run(item, {c.update});
        EXPECT_EQ(step.getErrorRows(), 1u);
        const ComparePairStatsCounters& counters = *item.getComparePairInfo().getStatsHandle().stats();
        EXPECT_EQ(uint64_t(counters.updatesOOS), 1u);
        EXPECT_EQ(uint64_t(counters.updatesOOSBytes), uint64_t(longRow.size()));
    }
}

// Hundreds of records in flight at once: every answer must be matched with
// its own record. Of 1100 records that all claim a difference, every third
// update and the first 100 inserts still differ and the rest are in sync
// now, so an answer taken for a neighbour's record changes what is written.
class COOSDeepWindowTest : public COOSStepTest {
protected:
    void SetUp() override
    {
        const std::string rows = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                 "INSERT INTO t SELECT i, 'value ' || i FROM n;";
        sqliteExec(sourceDb, rows);
        sqliteExec(targetDb, rows + "UPDATE t SET v = 'changed ' || k WHERE k % 3 = 0 AND k <= 900;"
                                    "DELETE FROM t WHERE k BETWEEN 1001 AND 1100;");
        for (int k = 1; k <= 900; ++k)
            differences.push_back({1, row(k, "value " + std::to_string(k)), row(k, "stale")});
        for (int k = 1001; k <= 1200; ++k)
            differences.push_back({3, row(k, "value " + std::to_string(k)), ""});
        for (int k = 1; k <= 900; k += 3)
            expectedKeys.push_back(k + 2);
        for (int k = 1001; k <= 1100; ++k)
            expectedKeys.push_back(k);
    }
    std::vector<int> expectedKeys; // of the records still out of sync, in order
};

std::string keyOf(const OOSRowBuffer& row)
{
    // image(): count, ids, lengths, then the key's digits first.
    const std::string bytes = rowText(row);
    if (bytes.size() < 10)
        return "";
    const size_t length = size_t((uint8_t(bytes[6]) << 8) | uint8_t(bytes[7]));
    return bytes.substr(10, length);
}

TEST_F(COOSDeepWindowTest, EveryAnswerBelongsToItsRecord)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
    LogCapture log;
    const COOS step = run(item, differences);

    EXPECT_EQ(step.getErrorCount(), 0) << log.text();
    EXPECT_EQ(step.getCounts(), 1100u);
    EXPECT_EQ(step.getTotals(), uint64_t(expectedKeys.size()));
    const std::vector<OOSRec> written = readBack();
    ASSERT_EQ(written.size(), expectedKeys.size()) << log.text();
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string key = std::to_string(expectedKeys[i]);
        if (expectedKeys[i] <= 900) {
            EXPECT_EQ(written[i].getOptype(), 1);
            EXPECT_EQ(keyOf(written[i].getSourceRow()), key);
            EXPECT_NE(rowText(written[i].getTargetRow()).find("changed " + key), std::string::npos);
        } else {
            EXPECT_EQ(written[i].getOptype(), 3);
            EXPECT_EQ(keyOf(written[i].getSourceRow()), key);
        }
    }
    const ComparePairStatsCounters& counters = *item.getComparePairInfo().getStatsHandle().stats();
    EXPECT_EQ(uint64_t(counters.updatesOOS), 300u);
    EXPECT_EQ(uint64_t(counters.insertsOOS), 100u);
}

// Feeds records into a started step in groups with pauses between them, as
// a merge that finds a difference now and then writes them: group sizes and
// pauses in turn from the two lists.
void trickle(COOSQueueOutput& queue, const std::vector<Difference>& records, size_t count,
             const std::vector<size_t>& groups, const std::vector<int>& pausesUs)
{
    const int64_t now = int64_t(std::time(nullptr));
    size_t next = 0;
    for (size_t turn = 0; next < count; ++turn) {
        const size_t end = std::min(count, next + groups[turn % groups.size()]);
        for (; next < end; ++next) {
            const Difference& d = records[next % records.size()];
            ASSERT_TRUE(queue.write(d.optype, 1, 0, now, view(d.source), view(d.target), 0));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pausesUs[turn % pausesUs.size()]));
    }
}

// Records that come one by one or a few at a time, with pauses shorter and
// longer than the step lets them gather, and now and then a burst larger
// than a gathered group: every record is confirmed with its own answers,
// and the file, the counts and the report are those of the records all at
// once.
TEST_F(COOSDeepWindowTest, RecordsThatTrickleInAreConfirmedAsInOneBurst)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
    LogCapture log;
    QueuedStep s(item, oosPath);
    ASSERT_TRUE(s.start());
    trickle(s.queue, differences, differences.size(), {1, 1, 3, 1, 70, 2, 1, 10, 1}, {300, 1000, 3000, 0, 2500});
    ASSERT_TRUE(s.queue.write(1, 1, 0, int64_t(std::time(nullptr)), RowBuffer(), RowBuffer(), 1));
    s.step.wait();
    s.output.close();

    EXPECT_EQ(s.step.getErrorCount(), 0) << log.text();
    EXPECT_EQ(s.step.getErrorRows(), 0u);
    EXPECT_EQ(s.step.getCounts(), 1100u);
    EXPECT_EQ(s.step.getTotals(), uint64_t(expectedKeys.size()));
    const std::vector<OOSRec> written = readBack();
    ASSERT_EQ(written.size(), expectedKeys.size()) << log.text();
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string key = std::to_string(expectedKeys[i]);
        EXPECT_EQ(written[i].getStatus(), 1);
        EXPECT_EQ(written[i].getOptype(), expectedKeys[i] <= 900 ? 1 : 3);
        EXPECT_EQ(keyOf(written[i].getSourceRow()), key);
        if (expectedKeys[i] <= 900)
            EXPECT_NE(rowText(written[i].getTargetRow()).find("changed " + key), std::string::npos);
    }
    const ComparePairStatsCounters& counters = *item.getComparePairInfo().getStatsHandle().stats();
    EXPECT_EQ(uint64_t(counters.updatesOOS), 300u);
    EXPECT_EQ(uint64_t(counters.insertsOOS), 100u);
    EXPECT_EQ(uint64_t(counters.updatesInSyncAfterInFlight), 600u);
    EXPECT_EQ(uint64_t(counters.insertsInSyncAfterInFlight), 100u);
    const std::string report = readFile(reportPath);
    EXPECT_NE(report.find("                Rows confirmed: 1100\n"), std::string::npos) << report;
    EXPECT_NE(report.find("              Rows out-of-sync: 400\n"), std::string::npos) << report;
    EXPECT_NE(log.text().find("state_finished"), std::string::npos) << log.text();
}

// A stop or a cancel that comes while records trickle in, so that the step
// is letting them gather or finishing a gathered group, ends the step
// promptly: a stop (followed by the end record, as the runner writes it)
// after finishing the records it took, which are all counted and written;
// a cancel with or without the end record as cancelled.
TEST_F(COOSDeepWindowTest, AStopOrCancelWhileRecordsTrickleInEndsTheStepPromptly)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    enum Ending { Stop, CancelAndEnd, CancelAlone };
    for (const Ending ending : {Stop, CancelAndEnd, CancelAlone}) {
        SCOPED_TRACE(ending == Stop ? "stop" : ending == CancelAndEnd ? "cancel and end record" : "cancel alone");
        const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
        LogCapture log;
        QueuedStep s(item, oosPath);
        ASSERT_TRUE(s.start());
        const size_t fed = 300;
        trickle(s.queue, differences, fed, {1, 1, 2}, {1000, 500, 1500});
        const auto asked = std::chrono::steady_clock::now();
        if (ending == Stop) {
            EXPECT_TRUE(s.step.stop());
        } else {
            EXPECT_TRUE(s.step.cancel());
            if (ending == CancelAndEnd)
                s.queue.flush();
        }
        if (ending != CancelAlone)
            ASSERT_TRUE(s.queue.write(1, 1, 0, int64_t(std::time(nullptr)), RowBuffer(), RowBuffer(), 1));
        s.step.wait();
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_LT(took, std::chrono::seconds(5));
        s.output.close();
        if (ending != Stop) {
            EXPECT_NE(log.text().find("Caught RWCancellation"), std::string::npos) << log.text();
            EXPECT_NE(log.text().find("state_cancelled"), std::string::npos) << log.text();
            continue;
        }
        EXPECT_EQ(s.step.getErrorCount(), 0) << log.text();
        EXPECT_NE(log.text().find("state_finished"), std::string::npos) << log.text();
        // The records taken are those the step counted: the file holds the
        // ones among them still out of sync, in order.
        const size_t counted = size_t(s.step.getCounts());
        EXPECT_GT(counted, 0u);
        EXPECT_LE(counted, fed);
        std::vector<std::string> expected;
        for (int key : expectedKeys)
            if (key <= int(counted))
                expected.push_back(std::to_string(key));
        const std::vector<OOSRec> written = readBack();
        std::vector<std::string> keys;
        for (const OOSRec& rec : written)
            keys.push_back(keyOf(rec.getSourceRow()));
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(s.step.getTotals(), uint64_t(expected.size()));
    }
}

// A cancel while hundreds of checks are in flight ends the step as
// cancelled at once; the agents' outstanding answers do not hold it.
TEST_F(COOSDeepWindowTest, ACancelWithManyChecksInFlightEndsCancelled)
{
    ManagerProcess sourceManager(sourceDb, dir.path());
    ManagerProcess targetManager(targetDb, dir.path());
    const WorkItem item = makeItem(sourceManager.port(), targetManager.port());
    LogCapture log;
    QueuedStep s(item, oosPath);
    ASSERT_TRUE(s.start());
    const int64_t now = int64_t(std::time(nullptr));
    const size_t total = 20 * differences.size();
    for (size_t i = 0; i < total; ++i) {
        const Difference& d = differences[i % differences.size()];
        ASSERT_TRUE(s.queue.write(d.optype, 1, 0, now, view(d.source), view(d.target), 0));
    }
    // Cancelled once the step is confirming: some records finished (more
    // taken than a full window holds), most not taken.
    const size_t taken = 1000 + size_t(COOSAgentImp::kMaxPending);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (s.queue.getQueue().imp().entries() + taken > total && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(s.step.cancel());
    const auto cancelled = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.queue.write(1, 1, 0, now, RowBuffer(), RowBuffer(), 1));
    s.step.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(10));
    s.output.close();
    EXPECT_GT(s.step.getCounts(), 0u);
    EXPECT_LT(s.step.getCounts(), total);
    EXPECT_NE(log.text().find("Caught RWCancellation"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("state_cancelled"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("state_finished"), std::string::npos) << log.text();
}

// Starts a step whose confirm delay keeps the first record waiting, and
// hands it to the caller to stop or cancel.
TEST_F(COOSStepTest, StopOrCancelEndTheStepDuringTheConfirmDelay)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "stop");
        const WorkItem item = makeItem(1, 1, profileOf({{402, "600"}}));
        LogCapture log;
        QueuedStep s(item, oosPath);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(writeFirstDifference(s.queue));
        // Once the step has taken the record it is inside the confirm delay;
        // a request sent before the thread got going takes the entry path.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (s.queue.getQueue().imp().entries() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(s.queue.getQueue().imp().entries(), 0u);
        if (cancel)
            EXPECT_TRUE(s.step.cancel());
        else
            EXPECT_TRUE(s.step.stop());
        s.step.wait();
        EXPECT_EQ(s.step.getCounts(), 0u);
        EXPECT_EQ(log.text().find("Starting agent"), std::string::npos);
        if (cancel) {
            EXPECT_NE(log.text().find("Caught RWCancellation"), std::string::npos) << log.text();
            EXPECT_NE(log.text().find("state_cancelled"), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(s.step.getErrorCount(), 0);
            EXPECT_NE(log.text().find("state_finished"), std::string::npos) << log.text();
        }
    }
}

// A step waiting for its next record sees a cancellation only once its read
// returns; the end record that wakes it must still end it as cancelled, not
// as finished.
TEST_F(COOSStepTest, ACancelWhileWaitingForARecordEndsCancelledWhenTheEndRecordWakesIt)
{
    const WorkItem item = makeItem(1, 1, profileOf({}));
    LogCapture log;
    QueuedStep s(item, oosPath);
    ASSERT_TRUE(s.start());
    // Give the thread time to reach its read of the empty queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(s.step.cancel());
    ASSERT_TRUE(s.queue.write(1, 1, 0, int64_t(std::time(nullptr)), RowBuffer(), RowBuffer(), 1));
    s.step.wait();
    EXPECT_EQ(s.step.getCounts(), 0u);
    EXPECT_NE(log.text().find("Caught RWCancellation"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("state_cancelled"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("state_finished"), std::string::npos) << log.text();
}

} // namespace
