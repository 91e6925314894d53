// The out-of-sync record queue: carving records from storage blocks, giving
// them back, order, limits and the queue-fed sink and source.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/compare/oos/COOSInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "app/korvessa2_0/compare/oos/OOSRecQueue.h"
#include "app/korvessa2_0/compare/oos/OOSRecStructImp.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Clock = std::chrono::steady_clock;

bool eventually(const std::atomic<bool>& flag, int milliseconds = 20000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!flag.load() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag.load();
}

// Header bytes of a record: what a record with two empty rows occupies.
int32_t headerSize()
{
    OOSRecQueue queue;
    OOSRecStruct* first = queue.imp().newRec(1, 1, 0, 0, RowBuffer(), RowBuffer(), 0);
    OOSRecStruct* second = queue.imp().newRec(1, 1, 0, 0, RowBuffer(), RowBuffer(), 0);
    const int32_t size = int32_t(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first));
    queue.imp().freeRec(first);
    queue.imp().freeRec(second);
    return size;
}

TEST(OOSRecQueue, RecordOfAWholeBlockFitsALargerOneGetsABlockOfItsOwn)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSQueueInput input(output);
    // An update of two rows with 32767-byte keys is larger than a block.
    const std::vector<char> bytes(2 * OOSRecBlock::kSize, 's');
    const int32_t rows = OOSRecBlock::kSize - headerSize();
    EXPECT_TRUE(output.write(1, 1, 0, 5, RowBuffer(bytes.data(), 40000, 0), RowBuffer(bytes.data() + 1, 40001, 0), 0));
    EXPECT_TRUE(output.write(3, 1, 0, 6, RowBuffer(bytes.data(), rows - 10, 0), RowBuffer(bytes.data(), 10, 0), 0));
    EXPECT_FALSE(log.contains("Record larger than blocksize"));
    EXPECT_EQ(2, output.getQueue().imp().blockCount());
    {
        OOSRec big = input.read();
        EXPECT_EQ(5, big.getTime());
        EXPECT_EQ(40000, big.getSourceRow().getLength());
        EXPECT_EQ(40001, big.getTargetRow().getLength());
        EXPECT_EQ(std::string(bytes.data(), 40000), std::string(big.getSourceRow().getData(), 40000));
    }
    EXPECT_EQ(1, output.getQueue().imp().blockCount()) << "the large record's block goes with it";
    OOSRec rec = input.read();
    EXPECT_EQ(rows - 10, rec.getSourceRow().getLength());
    EXPECT_EQ(10, rec.getTargetRow().getLength());
}

// A row's bytes read in place are the bytes its view shows, for a record of
// the queue and for one owning its rows, empty rows included.
TEST(OOSRecQueue, RowBytesInPlaceAreTheRowViewsBytes)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSQueueInput input(output);
    const std::string s = "source row", t = "target";
    ASSERT_TRUE(output.write(1, 1, 0, 5, RowBuffer(s.data(), int32_t(s.size()), 0), RowBuffer(t.data(), 6, 0), 0));
    ASSERT_TRUE(output.write(3, 1, 0, 6, RowBuffer(s.data(), int32_t(s.size()), 0), RowBuffer(), 0));
    const OOSRec queued[] = {input.read(), input.read()};
    const OOSRec owning(2, 1, 0, 7, RowBuffer(), RowBuffer(t.data(), 6, 0), 0);
    for (const OOSRec& rec : {queued[0], queued[1], owning}) {
        for (const bool source : {true, false}) {
            const OOSRowBuffer view = source ? rec.getSourceRow() : rec.getTargetRow();
            const OOSRowBytes bytes = rec.getRowBytes(source);
            EXPECT_EQ(bytes.data, view.getData());
            EXPECT_EQ(bytes.length, view.getLength());
        }
    }
    EXPECT_EQ(std::string(queued[0].getRowBytes(false).data, 6), t);
    EXPECT_EQ(queued[1].getRowBytes(false).length, 0);
}

TEST(OOSRecQueue, RecordsComeOutInOrderWithTheirValuesAndTheEndLast)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSInput input = COOSQueueInput(output);
    ASSERT_TRUE(input.open());
    EXPECT_FALSE(input.readHeader().hasError());
    EXPECT_EQ("", input.readHeader().getSourceMetadata());
    for (int i = 0; i < 1000; ++i) {
        const std::string source = "src" + std::to_string(i);
        const std::string target = std::to_string(i);
        ASSERT_TRUE(output.write(1 + i % 3, 1, i, 1700000000 + i, RowBuffer(source.data(), int32_t(source.size()), 0),
                                 RowBuffer(target.data(), int32_t(target.size()), 2), 0));
    }
    ASSERT_TRUE(output.write(1, 1, 0, 1700000000, RowBuffer(), RowBuffer(), 1));
    for (int i = 0; i < 1000; ++i) {
        OOSRec rec = input.read();
        ASSERT_EQ(0, rec.getFlag());
        EXPECT_EQ(1 + i % 3, rec.getOptype());
        EXPECT_EQ(i, rec.getReserved());
        EXPECT_EQ(1700000000 + i, rec.getTime());
        OOSRowBuffer source = rec.getSourceRow();
        EXPECT_EQ("src" + std::to_string(i), std::string(source.getData(), size_t(source.getLength())));
        EXPECT_EQ(0, source.getFlag());
        EXPECT_EQ(2, rec.getTargetRow().getFlag());
    }
    OOSRec end = input.read();
    EXPECT_EQ(1, end.getFlag());
    EXPECT_EQ(nullptr, end.getSourceRow().getData());
    EXPECT_EQ(0, end.getTargetRow().getLength());
    EXPECT_EQ(1, end.getTargetRow().getFlag());
    EXPECT_EQ(0u, output.getQueue().imp().entries());
    EXPECT_TRUE(input.close());
}

// A stopping producer discards what is queued and writes the end record: the
// reader gets the end at once, the space of the discarded records is free
// again, and the sink counted every record it took.
TEST(OOSRecQueue, FlushDiscardsQueuedRecordsAndTheEndStillArrives)
{
    COOSQueueOutput output;
    COOSQueueInput input(output);
    const std::string row(1000, 'r');
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(output.write(3, 1, 0, 0, RowBuffer(row.data(), int32_t(row.size()), 0), RowBuffer(), 0));
    ASSERT_GT(output.getQueue().imp().blockCount(), 1);
    output.flush();
    EXPECT_EQ(0u, output.getQueue().imp().entries());
    EXPECT_EQ(1, output.getQueue().imp().blockCount());
    ASSERT_TRUE(output.write(1, 1, 0, 0, RowBuffer(), RowBuffer(), 1));
    EXPECT_EQ(1, input.read().getFlag());
    EXPECT_EQ(201u, output.getCount());
}

TEST(OOSRecQueue, RecordOneByteTooBigForTheRestOpensANewBlock)
{
    LogCapture log;
    OOSRecQueue queue;
    OOSRecQueueImp& imp = queue.imp();
    const int32_t header = headerSize();
    const std::vector<char> bytes(OOSRecBlock::kSize, 'r');
    // Fill the block up to the last 104 bytes.
    OOSRecStruct* big =
        imp.newRec(3, 1, 0, 0, RowBuffer(bytes.data(), OOSRecBlock::kSize - 104 - header, 0), RowBuffer(), 0);
    ASSERT_NE(nullptr, big);
    OOSRecStruct* tooBig = imp.newRec(3, 1, 0, 0, RowBuffer(bytes.data(), 104 - header + 1, 0), RowBuffer(), 0);
    EXPECT_NE(big->block, tooBig->block);
    EXPECT_EQ(2, imp.blockCount());
    imp.freeRec(tooBig);
    OOSRecStruct* exact = imp.newRec(3, 1, 0, 0, RowBuffer(bytes.data(), 104 - header, 0), RowBuffer(), 0);
    // The newest block is the second one, rewound: the record starts there.
    EXPECT_EQ(tooBig, exact);
    imp.freeRec(exact);
    imp.freeRec(big); // the retired first block goes with its last record
    EXPECT_EQ(1, imp.blockCount());
}

TEST(OOSRecQueue, RetiredBlockIsFreedWhenItsLastRecordGoesInAnyOrder)
{
    LogCapture log;
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, {2, 1, 0}, {1, 2, 0}}) {
        OOSRecQueue queue;
        OOSRecQueueImp& imp = queue.imp();
        const std::vector<char> bytes(20000, 'r');
        std::vector<OOSRecStruct*> first;
        for (int i = 0; i < 3; ++i)
            first.push_back(imp.newRec(3, 1, 0, 0, RowBuffer(bytes.data(), 15000, 0), RowBuffer(), 0));
        OOSRecStruct* next = imp.newRec(3, 1, 0, 0, RowBuffer(bytes.data(), 15000, 0), RowBuffer(), 0);
        ASSERT_EQ(first[0]->block, first[2]->block);
        ASSERT_NE(first[0]->block, next->block);
        ASSERT_EQ(2, imp.blockCount());
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(2, imp.blockCount());
            imp.freeRec(first[size_t(order[i])]);
        }
        EXPECT_EQ(1, imp.blockCount());
        imp.freeRec(next);
        EXPECT_EQ(1, imp.blockCount()); // the newest block stays, rewound
    }
}

TEST(OOSRecQueue, PutOnAFullQueueWaitsForAGet)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSQueueInput input(output);
    for (size_t i = 0; i < OOSRecQueueImp::kMaxRecords; ++i)
        ASSERT_TRUE(output.write(2, 1, 0, 0, RowBuffer(), RowBuffer(), 0));
    std::atomic<bool> written{false};
    RWThreadFunction producer = RWThreadFunction::make([&] {
        output.write(2, 1, 0, 0, RowBuffer(), RowBuffer(), 1);
        written = true;
    });
    producer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(written.load());
    input.read();
    ASSERT_TRUE(eventually(written));
    producer.join();
    EXPECT_EQ(OOSRecQueueImp::kMaxRecords, output.getQueue().imp().entries());
}

// A merge far ahead of the confirm step: the producer fills the queue again
// and again, waits and is woken once the queue has come down, never by its
// wait slice alone; every record arrives once, in order, and the queue never
// holds more than its bound.
TEST(OOSRecQueue, ProducerFillingTheQueueRepeatedlyWaitsAndResumes)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSQueueInput input(output);
    OOSRecQueueImp& queue = output.getQueue().imp();
    const int64_t records = int64_t(4 * OOSRecQueueImp::kMaxRecords);
    const std::string row(40, 'r');
    std::atomic<bool> written{false};
    RWThreadFunction producer = RWThreadFunction::make([&] {
        for (int64_t i = 0; i < records; ++i)
            output.write(1, 1, 0, i, RowBuffer(row.data(), int32_t(row.size()), 0), RowBuffer(), 0);
        written = true;
    });
    const Clock::time_point start = Clock::now();
    producer.start();
    size_t most = 0;
    Clock::duration longestRead{};
    int64_t inOrder = 0;
    for (int64_t i = 0; i < records; ++i) {
        if (i % 1000 == 0) {
            most = std::max(most, queue.entries());
            // Reading slower than the producer writes keeps the queue full:
            // at most a million records a second, so the 44800 records left
            // when the producer is woken last it some 45 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const Clock::time_point asked = Clock::now();
        OOSRec record = input.read();
        longestRead = std::max(longestRead, Clock::now() - asked);
        if (record.getTime() == i && record.getSourceRow().getLength() == int32_t(row.size()))
            ++inOrder;
    }
    ASSERT_TRUE(eventually(written));
    producer.join();
    EXPECT_EQ(records, inOrder);
    EXPECT_EQ(0u, queue.entries());
    EXPECT_LE(most, OOSRecQueueImp::kMaxRecords);
    EXPECT_GE(most, OOSRecQueueImp::kResumeAt); // it did fill
    // Woken as the queue came down, the producer kept it from running dry;
    // woken by its 0.5 s wait slice alone, it would have let it empty and a
    // read wait for the rest of the slice.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longestRead).count(), 250);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
}

// What a reader that lets records gather is told: enough records, or the
// end record however few came before it, or the time ran out (all of it).
TEST(OOSRecQueue, WaitReadyAnswersForEnoughRecordsOrTheEnd)
{
    const struct {
        int records;
        bool end;
        size_t count;
        unsigned long milliseconds;
        bool ready;
    } cases[] = {
        {0, false, 1, 0, false}, {3, false, 3, 0, true}, {2, false, 3, 0, false}, {2, false, 3, 20, false},
        {1, false, 2, 2, false}, {0, true, 64, 0, true}, {5, true, 64, 20, true}, {70, false, 64, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + (c.end ? " and the end" : "") + ", count " + std::to_string(c.count));
        COOSQueueOutput output;
        COOSInput input = COOSQueueInput(output);
        for (int i = 0; i < c.records; ++i)
            ASSERT_TRUE(output.write(3, 1, 0, i, RowBuffer("k", 1, 0), RowBuffer(), 0));
        if (c.end)
            ASSERT_TRUE(output.write(1, 1, 0, 0, RowBuffer(), RowBuffer(), 1));
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(c.ready, input.waitReady(c.count, c.milliseconds));
        // Not ready: it waited its whole time, not a millisecond less.
        if (!c.ready)
            EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(c.milliseconds));
        // Looking takes nothing.
        EXPECT_EQ(size_t(c.records + (c.end ? 1 : 0)), output.getQueue().imp().entries());
        EXPECT_TRUE(COOSInput(COOSFileInput("/nonexistent")).waitReady(c.count, 0)) << "a file is always ready";
    }
}

// A reader waiting for 64 records is not woken by fewer, and is woken at
// once (long before its time is up) by the 64th record or by the end record.
TEST(OOSRecQueue, WaitReadyWakesOnTheLastRecordWantedOrTheEnd)
{
    LogCapture log;
    for (const bool end : {false, true}) {
        SCOPED_TRACE(end ? "end record" : "64th record");
        COOSQueueOutput output;
        COOSQueueInput input(output);
        std::atomic<bool> returned{false};
        std::atomic<bool> ready{false};
        RWThreadFunction reader = RWThreadFunction::make([&] {
            ready = input.waitReady(64, 60000);
            returned = true;
        });
        const Clock::time_point start = Clock::now();
        reader.start();
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(output.write(3, 1, 0, i, RowBuffer("k", 1, 0), RowBuffer(), 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(returned.load());
        if (end) {
            ASSERT_TRUE(output.write(1, 1, 0, 0, RowBuffer(), RowBuffer(), 1));
        } else {
            for (int i = 10; i < 63; ++i)
                ASSERT_TRUE(output.write(3, 1, 0, i, RowBuffer("k", 1, 0), RowBuffer(), 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(returned.load());
            ASSERT_TRUE(output.write(3, 1, 0, 63, RowBuffer("k", 1, 0), RowBuffer(), 0));
        }
        ASSERT_TRUE(eventually(returned));
        reader.join();
        EXPECT_TRUE(ready.load());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(end ? 11u : 64u, output.getQueue().imp().entries());
    }
}

// After a wait for many records ran out, a read waits for one record again:
// each put wakes it, not the end of its wait slice.
TEST(OOSRecQueue, ReadAfterAWaitReadyThatRanOutIsWokenByOneRecord)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSQueueInput input(output);
    EXPECT_FALSE(input.waitReady(64, 10));
    constexpr int kRounds = 5;
    std::atomic<int> read{0};
    RWThreadFunction reader = RWThreadFunction::make([&] {
        for (int i = 0; i < kRounds; ++i) {
            input.read();
            ++read;
        }
    });
    const Clock::time_point start = Clock::now();
    reader.start();
    for (int i = 0; i < kRounds; ++i) {
        // The reader is waiting by now; woken only by its 0.5 s slice, each
        // round would take at least that long.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(output.write(3, 1, 0, i, RowBuffer("k", 1, 0), RowBuffer(), 0));
        const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
        while (read.load() <= i && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    EXPECT_EQ(kRounds, read.load());
    EXPECT_LT(Clock::now() - start, kRounds * std::chrono::milliseconds(250));
}

// A cancellation reaches a reader waiting for records to gather.
TEST(OOSRecQueue, WaitReadyIsACancellationPoint)
{
    LogCapture log;
    COOSQueueOutput output;
    COOSQueueInput input(output);
    std::atomic<bool> started{false};
    std::atomic<bool> caught{false};
    RWThreadFunction reader = RWThreadFunction::make([&] {
        started = true;
        try {
            input.waitReady(64, 60000);
        } catch (const RWCancellation&) {
            caught = true;
            throw;
        }
    });
    reader.start();
    ASSERT_TRUE(eventually(started));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Clock::time_point asked = Clock::now();
    reader.requestCancellation();
    reader.join();
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    EXPECT_TRUE(caught.load());
    // The queue serves a reader again.
    ASSERT_TRUE(output.write(3, 1, 0, 0, RowBuffer("k", 1, 0), RowBuffer(), 0));
    EXPECT_TRUE(input.waitReady(1, 0));
}

TEST(OOSRecQueue, RecordKeptAfterEverySinkAndSourceWentStillReadsItsRows)
{
    LogCapture log;
    OOSRec kept(new OOSRecStructImp());
    OOSRowBuffer keptRow{RowBuffer()};
    {
        COOSQueueOutput output;
        COOSQueueInput input(output);
        const std::string source(300, 's');
        ASSERT_TRUE(output.write(1, 1, 0, 9, RowBuffer(source.data(), 300, 0), RowBuffer("t", 1, 0), 0));
        ASSERT_TRUE(output.write(3, 1, 0, 9, RowBuffer("row", 3, 0), RowBuffer(), 0));
        kept = input.read();
        keptRow = input.read().getSourceRow(); // only the row view keeps this record
    }
    EXPECT_EQ("row", std::string(keptRow.getData(), 3));
    EXPECT_EQ(300, kept.getSourceRow().getLength());
    EXPECT_EQ(std::string(300, 's'), std::string(kept.getSourceRow().getData(), 300));
    EXPECT_EQ('t', kept.getTargetRow().getData()[0]);
}

TEST(OOSRecQueue, RecordViewOverNoRecordReadsAsTheEnd)
{
    OOSRec rec(new OOSRecStructImp());
    EXPECT_EQ(0, rec.getOptype());
    EXPECT_EQ(1, rec.getStatus());
    EXPECT_EQ(0, rec.getReserved());
    EXPECT_EQ(1, rec.getFlag());
    EXPECT_GT(rec.getTime(), 1700000000);
    EXPECT_EQ(nullptr, rec.getSourceRow().getData());
    EXPECT_EQ(1, rec.getTargetRow().getFlag());
}

TEST(OOSRecQueue, OptypeNames)
{
    EXPECT_STREQ("unknown optype", optypeName(7));
    EXPECT_STREQ("missing insert", optypeName(3));
    EXPECT_STREQ("delete", optypeShortName(2));
}

} // namespace
