// The server-sorted row-hash stream against the stand-in agent korvagent on
// loopback, with the sort library built in this tree: the same rows as the
// database-sorted stream, stop during the submission, stop with a full and
// unread output queue, and cancel before start.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "NSortFixture.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/NSortResources.h"
#include "app/korvessa2_0/compare/RHSFactory.h"
#include "app/korvessa2_0/compare/RHS_NSort.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "platform/kit/RWFunctor0.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a named column with its comparison format; makeItem pairs two of these per column, one
// for each side, with the same name and format.
QVColumn column(const char* name, QVFormat::Format format)
{
    QVColumn c(name);
    c.setFormat(format);
    return c;
}

// Source and target connections both point at the one manager on loopback, so both sides of every
// pair read the same table T.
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

// Table T of 100 000 rows inserted in shuffled order, served by a manager;
// work items of run (7, 1, 2), sorted by the server or by the database.
class NSortStream : public NSortFixture {
protected:
    // The base SetUp runs first. The sync table is created with 7, the same first number as every
    // item's RunID. The manager starts only after T is filled, so it serves all 100 000 rows.
    void SetUp() override
    {
        NSortFixture::SetUp();
        RHSAgentSyncTable::instance(7);
        // The random insertion order means the rows are not already in key order, so the sort has
        // real work to do. NAME is 'name ' plus the number; AMT is filled but no pair compares it.
        sqliteExec(db_, "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, AMT NUMERIC);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                        "INSERT INTO T SELECT i, 'name ' || i, (i % 977) * 1.5 FROM n ORDER BY random();");
        // Passes "--block-bytes" 4096, so the rows travel in many small blocks rather than a few
        // large ones.
        manager_.reset(new ManagerProcess(db_, dir_.path(), {"--block-bytes", "4096"}));
    }
    // TearDown undoes SetUp in reverse order. The manager process is gone before the sync table is
    // destroyed and before the base TearDown runs.
    void TearDown() override
    {
        manager_.reset();
        RHSAgentSyncTable::destroyInstance();
        NSortFixture::TearDown();
    }

    // sortUsing picks the kind of stream: "server" leads RHSFactory to an RHS_NSort, and
    // "database" leads it to another kind. ID is the one key and NAME the one literal column.
    WorkItem makeItem(const char* sortUsing)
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
        WorkItem item(pair);
        SortSettings settings;
        settings.sortUsing = sortUsing;
        settings.memory = 4;
        settings.sourceDirectories = dir_.path();
        item.setSessionParams(sortParams(settings));
        item.setSrcConnection(connectionTo(manager_->port()));
        item.setTargConnection(connectionTo(manager_->port()));
        item.setRunId(RunID(7, 1, 2));
        return item;
    }

    // Reads until the first row whose flag is set, which is the end row, and leaves that end row
    // out of the result.
    static std::vector<std::string> allRows(RHS& stream)
    {
        std::vector<std::string> rows;
        for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow())
            rows.emplace_back(row.getData(), static_cast<size_t>(row.getLength()));
        return rows;
    }

    // Polls every 5 ms for up to 60 seconds. It returns one last evaluation, so a condition that
    // turns true just at the deadline still passes.
    static bool waitFor(const std::function<bool()>& condition)
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!condition() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    }

    // Initialised before SetUp runs. This works because dir_ belongs to the base class, and base
    // subobjects are constructed before this class's members.
    std::string db_ = dir_.file("t.db");
    std::unique_ptr<ManagerProcess> manager_;
    // Collects the log text so tests can look for the sorter's progress lines.
    LogCapture log_;
};

// The database-sorted stream lives in its own block, so it is destroyed before the server-sorted
// stream connects.
TEST_F(NSortStream, GivesTheRowsOfTheDatabaseSortedStream)
{
    std::vector<std::string> expected;
    {
        RHS_DBSort byDatabase(0, makeItem("database"));
        ASSERT_EQ(0, byDatabase.connect()) << byDatabase.getErrorText();
        ASSERT_EQ(0, byDatabase.start()) << byDatabase.getErrorText();
        expected = allRows(byDatabase);
    }
    // Every row of T must come back before it can serve as the reference order.
    ASSERT_EQ(100000u, expected.size());

    WorkItem item = makeItem("server");
    // Resources must be acquired with status 0 before any stream is built, because the factory
    // takes their reservation.
    NSortResources resources(item);
    resources.acquire();
    ASSERT_EQ(0, resources.getStatus()) << resources.getMessage();
    {
        std::unique_ptr<RHS> stream = RHSFactory().newRHS(0, item, resources.getReservation());
        ASSERT_NE(nullptr, dynamic_cast<RHS_NSort*>(stream.get()));
        ASSERT_EQ(0, stream->connect()) << stream->getErrorText();
        ASSERT_EQ(0, stream->start()) << stream->getErrorText();
        std::vector<std::string> sorted = allRows(*stream);
        EXPECT_FALSE(stream->hasError()) << stream->getErrorText();
        ASSERT_EQ(expected.size(), sorted.size());
        // Compares whole vectors rather than row by row, so a mismatch reports one failure instead
        // of thousands.
        EXPECT_TRUE(expected == sorted) << "row for row the same";
    }
    // Only the source side's sort times are stamped, since stream 0 is the source, as its log name
    // shows.
    EXPECT_TRUE(item.getSrcSortStart().isValid());
    EXPECT_TRUE(item.getSrcSortStop().isValid());
    EXPECT_FALSE(item.getTargSortStart().isValid());
    const std::string text = log_.text();
    const std::string name = "RHS_NSort(source, runid=(7, 1, 2))::sorter";
    for (const std::string& line :
         {name + " (parent=", std::string(") All rows submitted."), std::string(") About to retrieve rows. (normal)"),
          std::string(") All rows retrieved."), name + "::rowhash_queue", name + "::nsort_queue"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    // The wrapped reader writes the stream's input queue, never a queue of its own.
    const std::string sorted = text.substr(text.find(name));
    EXPECT_EQ(std::string::npos, sorted.find("RHS_DBSort(source, runid=(7, 1, 2))::reader::rowhash_queue"));

    // The factory makes a database-sorted stream when the database sorts.
    std::unique_ptr<RHS> byDatabase = RHSFactory().newRHS(1, makeItem("database"), resources.getReservation());
    EXPECT_EQ(nullptr, dynamic_cast<RHS_NSort*>(byDatabase.get()));
}

TEST_F(NSortStream, StopDuringTheSubmissionSkipsTheBreakAndLeavesTheEnd)
{
    WorkItem item = makeItem("server");
    NSortResources resources(item);
    resources.acquire();
    ASSERT_EQ(0, resources.getStatus()) << resources.getMessage();
    RHS_NSort stream(0, item, resources.getReservation());
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    // Stops as soon as the stream has left stateStarted, while rows are still being submitted to
    // the sort.
    ASSERT_TRUE(waitFor([&] { return stream.imp().getState() != RHSImp::stateStarted; }));
    EXPECT_EQ(0, stream.stop());
    EXPECT_NE(std::string::npos, log_.text().find(") About to retrieve rows. (with break skipped)")) << log_.text();
    // Even after the stop, the stream must still end with an end row, and reading it must not
    // hang.
    RowBuffer row = stream.nextRow();
    while (!row.getFlag())
        row = stream.nextRow();
    // The sort stop time is stamped even though the sort was cut short.
    EXPECT_TRUE(item.getSrcSortStop().isValid());
}

TEST_F(NSortStream, StopWithAFullUnreadOutputQueueDoesNotBlock)
{
    std::atomic<bool> outputFull{false}; // outlives the stream that may still call back
    WorkItem item = makeItem("server");
    NSortResources resources(item);
    resources.acquire();
    ASSERT_EQ(0, resources.getStatus()) << resources.getMessage();
    RHS_NSort stream(0, item, resources.getReservation());
    // The cast gives access to the sort body's output queue, which is not reached through RHS.
    auto& body = static_cast<RHS_NSortImp&>(stream.imp());
    // Full by its block count or its byte bound, whichever the sorted blocks reach.
    QBuffer output = body.getOutputQueue();
    // The callback is set before start, so the first time the queue fills is not missed.
    output.setFullCallback(RWFunctor0([&outputFull] { outputFull = true; }));
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    // Nothing reads the stream, so the queue stays full while stop is called; stop must return 0
    // and not wait for a reader.
    ASSERT_TRUE(waitFor([&] { return outputFull.load(); }));
    EXPECT_EQ(0, stream.stop());
    // Whatever stayed queued, the stream ends with the end row.
    size_t rows = 0;
    for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow())
        ++rows;
    // Fewer rows than T holds, because the stop cut the output short.
    EXPECT_LT(rows, 100000u);
}

// Cancel comes after connect but before start, so start returns 3 and the source sort is never
// stamped as started.
TEST_F(NSortStream, CancelBeforeStartOnlyCancelsTheReader)
{
    WorkItem item = makeItem("server");
    NSortResources resources(item);
    resources.acquire();
    ASSERT_EQ(0, resources.getStatus());
    RHS_NSort stream(0, item, resources.getReservation());
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    EXPECT_EQ(0, stream.cancel());
    EXPECT_TRUE(stream.isCancelled());
    EXPECT_EQ(3, stream.start());
    EXPECT_FALSE(item.getSrcSortStart().isValid());
}

} // namespace
