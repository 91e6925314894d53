// The row-hash block queue: fill statistics, draining, blocking and
// cancellation; the row cursor's walk over blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls the flag every 5 ms until it is set or the deadline passes (20 s by default), then reads
// it once more, so a set that lands at the deadline still counts. Tests use it to wait for another
// thread instead of sleeping for a fixed time.
bool eventually(const std::atomic<bool>& flag, int milliseconds = 20000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!flag.load() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag.load();
}

// A block of `size` bytes, each 'x'; the tests only look at its size, never its contents.
HeapQBufferBase block(int32_t size)
{
    std::vector<char> bytes(size_t(size), 'x');
    return HeapQBufferBase(bytes.data(), size, false);
}

// The value logged after a statistics label (the last dump in the log).
long statistic(const LogCapture& log, const std::string& label)
{
    const std::string text = log.text();
    // rfind picks the last dump, so a test that dumps twice reads the later figures; -1 means the
    // label was never logged.
    const size_t at = text.rfind(label + ": ");
    if (at == std::string::npos)
        return -1;
    // Parsing starts past the label and its ": " (label.size() + 2); for "High water mark: 1" this
    // yields 1.
    return std::strtol(text.c_str() + at + label.size() + 2, nullptr, 10);
}

// A single 100-byte write into an empty queue moves the size from 0 to 1, yet counts once as "did
// not change"; the high water marks come out as 1 entry and 100 bytes.
TEST(QBuffer, FirstWriteCountsAsNoChange)
{
    LogCapture log;
    QBuffer queue("q", QBuffer::kCapacity);
    queue.write(block(100));
    queue.dumpStatistics();
    EXPECT_EQ(1, statistic(log, "Number of times queue size did not change"));
    EXPECT_EQ(1, statistic(log, "Largest increase in size"));
    EXPECT_EQ(1, statistic(log, "High water mark"));
    EXPECT_EQ(100, statistic(log, "Memory high water mark"));
}

// Seven 10-byte writes stay at or below 20% of kCapacity and the eighth goes above it. With no
// read in between, the eight writes make one increase of 8, not eight increases of 1.
TEST(QBuffer, EighthWriteWithoutReadsCrossesTwentyPercent)
{
    LogCapture log;
    QBuffer queue("q", QBuffer::kCapacity);
    for (int i = 0; i < 7; ++i)
        queue.write(block(10));
    queue.dumpStatistics();
    EXPECT_EQ(0, statistic(log, "Number of times increased above 20%"));
    queue.write(block(10));
    queue.dumpStatistics();
    EXPECT_EQ(1, statistic(log, "Number of times increased above 20%"));
    EXPECT_EQ(8, statistic(log, "Largest increase in size"));
}

// 33 writes and 28 reads leave 5 entries. The closing write comes before the dump, and the
// expected figures treat the 28 reads as one decrease of 28 that passes each downward threshold
// once.
TEST(QBuffer, ReaderDrainingFrom33To5CrossesEveryThresholdDownwards)
{
    LogCapture log;
    QBuffer queue("q", QBuffer::kCapacity);
    for (int i = 0; i < 33; ++i)
        queue.write(block(10));
    for (int i = 0; i < 28; ++i)
        queue.read();
    queue.write(block(10));
    queue.dumpStatistics();
    for (const char* label : {"Number of times decreased below 80%", "Number of times decreased below 60%",
                              "Number of times decreased below 40%", "Number of times decreased below 20%"})
        EXPECT_EQ(1, statistic(log, label)) << label;
    EXPECT_EQ(28, statistic(log, "Largest decrease in size"));
    EXPECT_EQ(1, statistic(log, "Number of times queue size got smaller"));
}

// A fresh queue dumps a header naming the queue, then each figure on its own line: a tab, the
// label right-aligned to 50 columns, then ": 0".
TEST(QBuffer, DumpListsSeventeenFiguresInOrder)
{
    LogCapture log;
    QBuffer queue("RHS_DBSort(source, runid=(1, 2, 3))::reader::rowhash_queue", QBuffer::kCapacity);
    queue.dumpStatistics();
    const std::string text = log.text();
    const size_t head =
        text.find("Statistics for queue : RHS_DBSort(source, runid=(1, 2, 3))::reader::rowhash_queue\n");
    ASSERT_NE(std::string::npos, head) << text;
    const std::vector<std::string> labels = {"High water mark",
                                             "Total number of writes",
                                             "Number of times queue size did not change",
                                             "Number of times queue size got smaller",
                                             "Number of times queue was empty",
                                             "Number of times queue was full",
                                             "Number of times increased above 20%",
                                             "Number of times decreased below 20%",
                                             "Number of times increased above 40%",
                                             "Number of times decreased below 40%",
                                             "Number of times increased above 60%",
                                             "Number of times decreased below 60%",
                                             "Number of times increased above 80%",
                                             "Number of times decreased below 80%",
                                             "Largest increase in size",
                                             "Largest decrease in size",
                                             "Memory high water mark"};
    size_t at = head;
    for (const std::string& label : labels) {
        // The padding is 50 minus the label's length. "High water mark" has 15 characters, so it
        // gets 35 spaces; every label here is shorter than 50.
        const std::string line = "\t" + std::string(50 - label.size(), ' ') + label + ": 0";
        // Each search starts where the previous line ended, so the labels must appear in this
        // order.
        const size_t found = text.find(line, at);
        ASSERT_NE(std::string::npos, found) << label;
        at = found + line.size();
    }
    // Only the last figure, the memory high water mark, carries a unit.
    EXPECT_EQ(0u, text.compare(at, 7, " bytes\n"));
}

// Draining a queue that holds no end leaves it empty. Once an end (HeapQBufferBase(0, true)) has
// been written, draining keeps exactly that end, which reads back with size 0 and null data.
TEST(QBuffer, DrainAppendsTheEndOnlyWhenAskedOrWrittenBefore)
{
    LogCapture log;
    QBuffer queue("q", QBuffer::kCapacity);
    queue.write(block(10));
    queue.write(block(10));
    queue.drain(false);
    EXPECT_EQ(0, queue.entries());

    queue.write(block(10));
    queue.write(HeapQBufferBase(0, true));
    EXPECT_TRUE(log.contains("q: writing EOF (size=1)"));
    queue.drain(false);
    ASSERT_EQ(1, queue.entries());
    QBufferBase end = queue.read();
    EXPECT_TRUE(end.isEOF());
    EXPECT_EQ(0, end.getSize());
    EXPECT_EQ(nullptr, end.getData());
    EXPECT_TRUE(log.contains("q: drain (size=1)"));
    EXPECT_EQ(1u, log.count("writing EOF")); // the drained-in end is not reported by that line
}

// With room for two blocks, a third write blocks. The full callback is the sign that the writer
// has reached the full queue. Draining with true must then release it, and the queue counts as
// full once.
TEST(QBuffer, DrainFreesAWriterBlockedOnTheFullQueue)
{
    LogCapture log;
    std::atomic<bool> fullSeen{false};
    QBuffer queue("q", 2);
    queue.setFullCallback(RWFunctor0([&] { fullSeen = true; }));
    queue.write(block(10));
    queue.write(block(10));
    std::atomic<bool> written{false};
    RWThreadFunction writer = RWThreadFunction::make([&] {
        queue.write(block(10));
        written = true;
    });
    writer.start();
    ASSERT_TRUE(eventually(fullSeen));
    // Seen after fullSeen, this shows the writer is held and has not merely been slow to start.
    EXPECT_FALSE(written.load());
    queue.drain(true);
    ASSERT_TRUE(eventually(written));
    writer.join();
    queue.dumpStatistics();
    EXPECT_EQ(1, statistic(log, "Number of times queue was full"));
}

// The queue limits its bytes as well as its blocks. A lone block larger than kByteBound is still
// accepted, but 1 MiB blocks stop at kByteBound / 1 MiB entries, well before kCapacity.
TEST(QBuffer, BigBlocksAreHeldUpToTheByteBoundNotTheBlockCapacity)
{
    LogCapture log;
    const int32_t megabyte = 1 << 20;
    QBuffer queue("q", QBuffer::kCapacity);
    // Alone, a block above the bound passes.
    queue.write(block(int32_t(QBuffer::kByteBound) + 1));
    EXPECT_EQ(int32_t(QBuffer::kByteBound) + 1, queue.read().getSize());

    std::atomic<bool> fullSeen{false};
    queue.setFullCallback(RWFunctor0([&] { fullSeen = true; }));
    const int blocks = QBuffer::kCapacity;
    RWThreadFunction writer = RWThreadFunction::make([&] {
        for (int i = 0; i < blocks; ++i)
            queue.write(block(megabyte));
    });
    writer.start();
    ASSERT_TRUE(eventually(fullSeen));
    EXPECT_EQ(int(QBuffer::kByteBound / size_t(megabyte)), queue.entries());
    // Each read lowers the held bytes and lets the writer go on, so reading all `blocks` blocks
    // drains every write and join can return.
    for (int i = 0; i < blocks; ++i)
        EXPECT_EQ(megabyte, queue.read().getSize());
    writer.join();
}

// The reader blocks on the empty queue. Cancellation makes read throw RWCancellation, which is
// rethrown so the thread ends as cancelled. Afterwards the queue is still empty and works as
// before.
TEST(QBuffer, CancelledReaderLeavesWithCancellationAndTheQueueUnchanged)
{
    LogCapture log;
    QBuffer queue("q", QBuffer::kCapacity);
    std::atomic<bool> cancelled{false};
    RWThreadFunction reader = RWThreadFunction::make([&] {
        try {
            queue.read();
        } catch (const RWCancellation&) {
            cancelled = true;
            throw;
        }
    });
    reader.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.requestCancellation();
    ASSERT_TRUE(eventually(cancelled));
    reader.join();
    EXPECT_EQ(0, queue.entries());
    queue.write(block(10));
    EXPECT_EQ(10, queue.read().getSize());
}

// Rows of the given lengths in the block layout: a 4-byte big-endian length,
// then that many bytes (each row filled with its own index).
std::string rows(const std::vector<uint32_t>& lengths)
{
    // Each row costs 4 header bytes plus its length. rows({10, 0, 5}) is 14 + 4 + 9 = 27 bytes,
    // and row i is filled with 'a' + i.
    std::string bytes;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const uint32_t length = lengths[i];
        bytes += char(length >> 24);
        bytes += char(length >> 16);
        bytes += char(length >> 8);
        bytes += char(length);
        bytes.append(length, char('a' + i));
    }
    return bytes;
}

// The cursor hands out rows in block order. A zero-length row's data points just past its own
// 4-byte header. After the end marker, every call returns null data, length 0 and flag 1, and the
// cursor no longer touches the queue.
TEST(RowBuffers, WalksTheRowsOfEachBlockThenStopsAtTheEnd)
{
    LogCapture log;
    QBuffer queue("q", QBuffer::kCapacity);
    const std::string first = rows({10, 0, 5});
    ASSERT_EQ(27u, first.size());
    const std::string second = rows({300});
    queue.write(HeapQBufferBase(first.data(), int32_t(first.size()), false));
    queue.write(HeapQBufferBase(second.data(), int32_t(second.size()), false));
    queue.write(HeapQBufferBase(0, true));

    RowBuffers cursor(queue);
    RowBuffer row = cursor.next();
    EXPECT_EQ(10, row.getLength());
    EXPECT_EQ(std::string(10, 'a'), std::string(row.getData(), 10));
    EXPECT_EQ(0, row.getFlag());
    const char* afterFirst = row.getData() + 10;
    row = cursor.next();
    EXPECT_EQ(0, row.getLength());
    EXPECT_EQ(afterFirst + 4, row.getData());
    row = cursor.next();
    EXPECT_EQ(std::string(5, 'c'), std::string(row.getData(), size_t(row.getLength())));
    row = cursor.next();
    EXPECT_EQ(300, row.getLength());
    // One entry is left, the end, so the cursor only takes a block from the queue once it needs
    // that block.
    EXPECT_EQ(2, queue.entries() + 1); // the second block was taken, the end is still queued
    for (int i = 0; i < 3; ++i) {
        row = cursor.next();
        EXPECT_EQ(nullptr, row.getData());
        EXPECT_EQ(0, row.getLength());
        EXPECT_EQ(1, row.getFlag());
    }
    EXPECT_EQ(0, queue.entries());
    queue.write(block(10)); // never read: the cursor has ended
    EXPECT_EQ(1, cursor.next().getFlag());
    EXPECT_EQ(1, queue.entries());
}

// The test command builds with the asserts on (KORV_ASSERTS), so the engine's
// invariants are checked while every test runs; a build without them fails
// here when the test command asks for them.
TEST(Assertions, AreOnUnderTheTestCommand)
{
#ifdef NDEBUG
    // With this variable set, an NDEBUG build fails instead of skipping.
    if (std::getenv("KORVESSA_TEST_REQUIRE_ASSERTS"))
        FAIL() << "built with NDEBUG: configure with -DKORV_ASSERTS=ON, as scripts/build does";
    GTEST_SKIP() << "built without asserts (KORV_ASSERTS=OFF)";
#endif
}

// A row whose length runs past the end of its block: the cursor's framing
// assert stops the process when it moves on to the next block, instead of
// handing out bytes of no row.
TEST(RowBuffersDeathTest, ARowRunningPastItsBlockStopsAtTheFramingAssert)
{
#ifdef NDEBUG
    GTEST_SKIP() << "built without asserts (KORV_ASSERTS=OFF)";
#else
    // The "threadsafe" style re-runs the test binary for the death statement, which gtest
    // recommends when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first next hands out the bad row. The second, which moves to the good block, must die
    // with a message matching the framing assert.
    EXPECT_DEATH(
        {
            QBuffer queue("q", QBuffer::kCapacity);
            std::string bad = rows({10});
            bad.resize(bad.size() - 4); // the row says 10 bytes, the block holds 6
            const std::string good = rows({3});
            queue.write(HeapQBufferBase(bad.data(), int32_t(bad.size()), false));
            queue.write(HeapQBufferBase(good.data(), int32_t(good.size()), false));
            RowBuffers cursor(queue);
            cursor.next();
            cursor.next();
        },
        "consumed_ == blockLength_");
#endif
}

} // namespace
