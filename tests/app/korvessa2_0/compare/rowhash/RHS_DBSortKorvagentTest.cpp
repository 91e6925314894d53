// The database-sorted row-hash stream against the stand-in agent manager and
// agent korvagent on loopback: a whole stream, an empty table, stop while the
// reader waits on the full queue, cancel, and the failures at connect and
// start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "FileText.h"
#include "FreePort.h"
#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// The reader queues the end of the stream before its last steps (final
// statistics, last log lines); a stream destroyed before they are done is
// stopped instead. Waits (bounded) until the reader has ended on its own.
bool readerEnded(const LogCapture& log)
{
    // Polls every 10 ms for up to 30 seconds; the check after the loop decides the result, so a
    // line logged just as the deadline passes still counts.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!log.contains(") Final exit.") && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log.contains(") Final exit.");
}

// Table T of the given rows, a manager serving it, and a work item of run
// (7, 1, 2) whose report is open.
class DBSortStream : public ::testing::Test {
protected:
    // The recursive query numbers rows 1 to rows, giving each the name "name i" and the amount i *
    // 1.5, so rows = 3 gives IDs 1, 2, 3 and AMT 1.5, 3.0, 4.5. The guard "rows > 0" keeps
    // makeTable(0) empty, since the query's seed row 1 would otherwise always be inserted.
    void makeTable(int rows, const std::vector<std::string>& managerOptions = {})
    {
        sqliteExec(db, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, AMT NUMERIC);"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(rows) + ") INSERT INTO T SELECT i, 'name ' || i, i * 1.5 FROM n WHERE " +
                           std::to_string(rows) + " > 0;");
        // The item is rebuilt after the manager exists so that both of its connections carry
        // manager->port(). The options are passed through as given, as the tests do with
        // "--block-bytes" "4096".
        manager.reset(new ManagerProcess(db, dir.path(), managerOptions));
        item = makeItem(manager->port());
    }

    // ID is the key pair, NAME a literal pair and AMT a hash pair, each column paired with itself.
    // The report is opened here because the tests read the lines the stream writes into it.
    WorkItem makeItem(uint16_t port)
    {
        QVComparePair pair;
        pair.setName("pairT");
        pair.setSrcSchemaName("main");
        pair.setSrcTableName("T");
        pair.setTargSchemaName("main");
        pair.setTargTableName("T");
        pair.getKeyColumnPairs().append(QVColumnPair(column("ID", QVFormat::Number), column("ID", QVFormat::Number)));
        pair.getLiteralColumnPairs().append(
            QVColumnPair(column("NAME", QVFormat::String), column("NAME", QVFormat::String)));
        pair.getHashColumnPairs().append(
            QVColumnPair(column("AMT", QVFormat::DecFloat), column("AMT", QVFormat::DecFloat)));
        WorkItem made(pair);
        made.setSrcConnection(connectionTo(port));
        made.setTargConnection(connectionTo(port));
        made.setRunId(RunID(7, 1, 2));
        made.getComparePairInfo().getReport().setFileName(dir.file("pair.rpt"));
        made.getComparePairInfo().getReport().open();
        return made;
    }

    uint64_t rowsFromSource()
    {
        // The lock is held until the value is returned. The stop test reads this while the stream
        // and its reader still exist.
        RunningComparePairStatsHandle& stats = item.getComparePairInfo().getStatsHandle();
        StatsHandleLock held(stats);
        return stats.stats()->rowsFromSource;
    }
    uint64_t bytesFromSource()
    {
        RunningComparePairStatsHandle& stats = item.getComparePairInfo().getStatsHandle();
        StatsHandleLock held(stats);
        return stats.stats()->bytesFromSource;
    }

    // dir must be declared before db, because members initialize in declaration order and db's
    // initializer calls dir.file.
    TempDir dir;
    std::string db = dir.file("t.db");
    // The manager is held by pointer because it can only be made once makeTable has written the
    // table. item is likewise replaced there.
    std::unique_ptr<ManagerProcess> manager;
    WorkItem item;
    LogCapture log;
};

TEST_F(DBSortStream, DeliversEveryRowInKeyOrderThenTheEnd)
{
    makeTable(10000);
    RunState runState;
    uint64_t payload = 0;
    {
        // Index 0 gives the source side, as the "source" log and report lines below show; index 1
        // in the empty-table test gives "target".
        RHS_DBSort stream(0, item);
        // The run state is taken inside the scope so that its state can still be checked after the
        // stream is destroyed.
        runState = stream.imp().getRunState();
        ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
        ASSERT_EQ(0, stream.start()) << stream.getErrorText();
        long expected = 1;
        // A row with its flag set is the end. Each row's first parsed value is its ID, which must
        // run 1, 2, 3 and onward to prove key order.
        for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow()) {
            const RowImage image = parseImage(std::string(row.getData(), size_t(row.getLength())));
            ASSERT_EQ(expected, std::atol(image.values.at(0).c_str()));
            ++expected;
            // Besides its image, each row adds 4 bytes to the count that bytesFromSource must
            // match; 10000 rows add 40000 to the image lengths.
            payload += 4 + uint64_t(row.getLength());
        }
        EXPECT_EQ(10001, expected);
        // Once the end has been returned, further calls return it again with null data.
        const RowBuffer end = stream.nextRow();
        EXPECT_EQ(nullptr, end.getData());
        EXPECT_EQ(1, end.getFlag());
        EXPECT_FALSE(stream.hasError()) << stream.getErrorText();
        // Waiting for the reader's final exit before the stream is destroyed keeps it from being
        // stopped instead, which the check for state_finished relies on.
        ASSERT_TRUE(readerEnded(log));
    }
    EXPECT_EQ(10000u, rowsFromSource());
    EXPECT_EQ(payload, bytesFromSource());
    EXPECT_EQ(RunState::state_finished, runState.getState());

    const std::string text = log.text();
    const std::string name = "RHS_DBSort(source, runid=(7, 1, 2))::reader";
    EXPECT_NE(std::string::npos, text.find(name + " (parent=")) << text;
    EXPECT_NE(std::string::npos, text.find(") Started.")) << text;
    for (const char* line : {") Returning EOF", ") Exiting.", ") Final exit."})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    // The queue's statistics are logged under the reader's name followed by "::rowhash_queue".
    EXPECT_NE(std::string::npos, text.find("Statistics for queue : " + name + "::rowhash_queue"));

    const std::string report = readFile(dir.file("pair.rpt"));
    for (const char* line :
         {"Starting  Korvagt session for source rowhash at ", "Processing first rowhash block from source at ",
          "Performance Statistics for source Rowhash at "})
        EXPECT_NE(std::string::npos, report.find(line)) << line << "\n" << report;
}

TEST_F(DBSortStream, EmptyTableGivesOnlyTheEnd)
{
    makeTable(0);
    RunState runState;
    {
        RHS_DBSort stream(1, item);
        runState = stream.imp().getRunState();
        ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
        ASSERT_EQ(0, stream.start()) << stream.getErrorText();
        // An empty table yields no rows, and the end repeats on each call.
        EXPECT_EQ(1, stream.nextRow().getFlag());
        EXPECT_EQ(1, stream.nextRow().getFlag());
        EXPECT_FALSE(stream.hasError());
        ASSERT_TRUE(readerEnded(log));
    }
    EXPECT_EQ(RunState::state_finished, runState.getState());
    const std::string report = readFile(dir.file("pair.rpt"));
    EXPECT_NE(std::string::npos, report.find("Processing first rowhash block from target at "));
    // The target side writes exactly one performance statistics block to the report.
    EXPECT_EQ(1u, countText(report, "Performance Statistics for target")) << report;
}

// Waits (bounded) until the reader has filled the queue.
bool queueFull(const RHS_DBSort& stream)
{
    // Polls every 10 ms for up to 60 seconds, and is true only when the entry count has reached
    // QBuffer::kCapacity.
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (stream.getQueue().entries() < QBuffer::kCapacity && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return stream.getQueue().entries() == QBuffer::kCapacity;
}

TEST_F(DBSortStream, StopFreesAReaderWaitingOnTheFullQueue)
{
    // A 4096-byte block limit splits the 10000 rows into many small blocks, so the queue fills
    // while no one reads.
    makeTable(10000, {"--block-bytes", "4096"});
    RHS_DBSort stream(0, item);
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    // Reading one row shows the stream is delivering before the test waits for a full queue.
    ASSERT_EQ(0, stream.nextRow().getFlag());
    ASSERT_TRUE(queueFull(stream));
    // A full queue is not yet a waiting reader: wait until the reader has
    // tried its next block and said it is slowing down.
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (log.text().find("Slowing down queue.size==") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(std::string::npos, log.text().find("Slowing down queue.size==")) << log.text();
    // stop must return even though the reader waits for room. The log then shows one entry left in
    // the queue, and the source count stays below the full 10000 rows.
    EXPECT_EQ(0, stream.stop());
    EXPECT_NE(std::string::npos, log.text().find(") Stopped. queue.size==1")) << log.text();
    EXPECT_LT(rowsFromSource(), 10000u);
}

TEST_F(DBSortStream, CancelWhileReadingEndsTheStreamCancelled)
{
    makeTable(10000, {"--block-bytes", "4096"});
    RunState runState;
    {
        RHS_DBSort stream(0, item);
        runState = stream.imp().getRunState();
        ASSERT_EQ(0, stream.connect());
        ASSERT_EQ(0, stream.start());
        ASSERT_TRUE(queueFull(stream));
        // The cancel comes while the queue is full. nextRow must still reach the end, which the
        // cancel left in the queue.
        EXPECT_EQ(0, stream.cancel());
        EXPECT_TRUE(stream.isCancelled());
        // The cancel left the end of the stream in the queue.
        RowBuffer row = stream.nextRow();
        while (!row.getFlag())
            row = stream.nextRow();
    }
    EXPECT_NE(std::string::npos, log.text().find(") Caught RWCancellation")) << log.text();
    // A cancelled reader logs no final exit, unlike one that finished; its run state ends as
    // state_cancelled.
    EXPECT_EQ(std::string::npos, log.text().find(") Final exit."));
    EXPECT_EQ(RunState::state_cancelled, runState.getState());
}

TEST_F(DBSortStream, ConnectFailsWithTheAgentsErrorWhenNoManagerListens)
{
    // freePort gives a port on which no manager listens, so connect fails with code 3 and the
    // agent's error text.
    item = makeItem(uint16_t(freePort()));
    RHS_DBSort stream(0, item);
    EXPECT_EQ(3, stream.connect());
    EXPECT_TRUE(stream.hasError());
    EXPECT_NE(std::string::npos, stream.getErrorText().find("Cannot start agent")) << stream.getErrorText();
    // start after a failed connect returns the same code as connect.
    EXPECT_EQ(3, stream.start());
}

TEST_F(DBSortStream, DeltaPartitionsTheAgentDoesNotHaveFailTheStart)
{
    makeTable(10);
    // Delta processing is requested for run 5 with a recorded partition 2. connect succeeds, but
    // start returns 3 with the validation error text.
    item.getComparePair().setDeltaProcessingEnabled(true);
    item.getComparePair().setDeltaRunId(5);
    // korvagent's table is partition 1 alone.
    QVComparePairDeltas recorded;
    recorded.setSide(true);
    recorded.setPartitionId(2);
    item.getComparePair().getDeltaPartitions().push_back(recorded);
    RHS_DBSort stream(0, item);
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    EXPECT_EQ(3, stream.start());
    EXPECT_EQ("Delta processing validation error", stream.getErrorText());
}

} // namespace
