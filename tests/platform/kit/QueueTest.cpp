/*
 * Checks RWTPCValQueue's bounded producer-consumer behaviour. A full queue blocks or times out
 * writers, an empty one blocks or times out readers, and flush or a read frees room. The full and
 * empty callbacks fire as traced below. An optional weight bound limits the total weight held. A
 * closed queue refuses writes but still gives up what it held.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>

#include "platform/kit/RWTPCValQueue.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits up to a generous bound for a flag; only guards against a hang.
bool eventually(const std::atomic<bool>& flag, int milliseconds = 10000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!flag.load() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag.load();
}

// The capacity of 2 makes the third write block until a read frees a place.
TEST(RWTPCValQueue, FullQueueBlocksWriterUntilAReadFreesAPlace)
{
    RWTPCValQueue<int> queue(2);
    queue.write(1);
    queue.write(2);
    std::atomic<bool> written{false};
    RWThreadFunction writer = RWThreadFunction::make([&] {
        queue.write(3);
        written = true;
    });
    writer.start();
    // The 200 ms lets the writer reach its blocked write before the test checks that it has not
    // finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(written.load());
    EXPECT_EQ(queue.entries(), 2u);

    EXPECT_EQ(queue.read(), 1);
    ASSERT_TRUE(eventually(written));
    ASSERT_EQ(writer.join(10000), RW_THR_COMPLETED);
    // The blocked value joins the queue behind the earlier ones, so the order stays 1, 2, 3.
    EXPECT_EQ(queue.read(), 2);
    EXPECT_EQ(queue.read(), 3);
    EXPECT_EQ(queue.entries(), 0u);
}

TEST(RWTPCValQueue, TimedReadOnEmptyQueueTimesOut)
{
    RWTPCValQueue<int> queue(4);
    int value = -1;
    const auto begin = Clock::now();
    EXPECT_FALSE(queue.read(value, 150));
    // The check allows 10 ms below the 150 ms timeout, and the failed read leaves value at -1.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(140));
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(queue.tryRead(value));
}

TEST(RWTPCValQueue, TimedReadReturnsAValueWrittenWhileItWaits)
{
    // Capacity 1 and a writer delayed by 50 ms make the read wait and then get the value before
    // its 10 s run out.
    RWTPCValQueue<std::string> queue(1);
    RWThreadFunction writer = RWThreadFunction::make([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.write("block");
    });
    writer.start();
    std::string value;
    EXPECT_TRUE(queue.read(value, 10000));
    EXPECT_EQ(value, "block");
    writer.join();
}

TEST(RWTPCValQueue, TimedWriteOnFullQueueTimesOut)
{
    RWTPCValQueue<int> queue(1);
    EXPECT_TRUE(queue.write(1, 10));
    EXPECT_FALSE(queue.write(2, 100));
    EXPECT_EQ(queue.entries(), 1u);
}

TEST(RWTPCValQueue, FlushFreesABlockedWriter)
{
    RWTPCValQueue<int> queue(1);
    queue.write(1);
    std::atomic<bool> written{false};
    RWThreadFunction writer = RWThreadFunction::make([&] {
        queue.write(2);
        written = true;
    });
    writer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(written.load());
    // The flush drops 1 and so frees the place. The blocked writer's 2 is then the only entry.
    queue.flush();
    ASSERT_TRUE(eventually(written));
    writer.join();
    EXPECT_EQ(queue.read(), 2);
}

TEST(RWTPCValQueue, FullCallbackRunsOncePerFullSpellAndEmptyCallbackPerEmptyRead)
{
    RWTPCValQueue<int> queue(1);
    std::atomic<int> full{0};
    std::atomic<int> empty{0};
    queue.setFullCallback(RWFunctor0([&] { ++full; }));
    queue.setEmptyCallback(RWFunctor0([&] { ++empty; }));

    // Trace: 1 fills the queue, and two failed writes in a row count as one full spell, so full is
    // 1. Reading 1 and writing 3 fills it again, and the next failure makes full 2.
    queue.write(1);
    EXPECT_FALSE(queue.write(2, 10));
    EXPECT_FALSE(queue.write(2, 10));
    EXPECT_EQ(full.load(), 1); // no write succeeded in between
    EXPECT_EQ(queue.read(), 1);
    EXPECT_TRUE(queue.write(3, 10));
    EXPECT_FALSE(queue.write(4, 10));
    EXPECT_EQ(full.load(), 2);

    EXPECT_EQ(empty.load(), 0);
    EXPECT_EQ(queue.read(), 3);
    int value = 0;
    // Empty stays 0 until the queue is emptied by reading 3 and then a timed read fails on it.
    // After both, the count is 1.
    EXPECT_FALSE(queue.read(value, 10));
    EXPECT_EQ(empty.load(), 1);
}

TEST(RWTPCValQueue, WeightBoundRefusesWhatWouldPassItUnlessTheQueueIsEmpty)
{
    RWTPCValQueue<std::string> queue(10);
    // The weight of a value is its length, and the bound is 10.
    queue.setWeightBound(10, [](const std::string& value) { return value.size(); });
    std::atomic<int> full{0};
    queue.setFullCallback(RWFunctor0([&] { ++full; }));

    // Trace: 12 is accepted alone and 1 is refused (full 1). After 12 is read, 6 and 4 make
    // exactly 10, and 1 is refused (full 2). Reading 6 leaves weight 4, writing 6 brings it back
    // to 10, and 1 is refused (full 3). The flush then leaves room for a 10.
    EXPECT_TRUE(queue.write(std::string(12, 'a'), 10)); // heavier than the bound, but alone
    EXPECT_FALSE(queue.write(std::string(1, 'b'), 10));
    EXPECT_EQ(full.load(), 1);
    EXPECT_EQ(queue.read().size(), 12u);

    EXPECT_TRUE(queue.write(std::string(6, 'c'), 10));
    EXPECT_TRUE(queue.write(std::string(4, 'd'), 10)); // exactly at the bound
    EXPECT_FALSE(queue.write(std::string(1, 'e'), 10));
    EXPECT_EQ(queue.read().size(), 6u); // a read frees its value's weight
    EXPECT_TRUE(queue.write(std::string(6, 'f'), 10));
    EXPECT_FALSE(queue.write(std::string(1, 'g'), 10));
    queue.flush(); // a flush frees all of it
    EXPECT_TRUE(queue.write(std::string(10, 'h'), 10));
    EXPECT_EQ(queue.entries(), 1u);
    EXPECT_EQ(full.load(), 3);
}

TEST(RWTPCValQueue, ClosedQueueRefusesWritesAndEmptyReads)
{
    RWTPCValQueue<int> queue(2);
    queue.write(7);
    // After close, writes throw. Queued values can still be read, and a read on the closed empty
    // queue throws RWTHRClosedException.
    queue.close();
    try {
        queue.write(8);
        FAIL() << "write into a closed queue succeeded";
    } catch (const RWxmsg& error) {
        EXPECT_STREQ(error.why(), "Buffer is closed");
    }
    EXPECT_EQ(queue.read(), 7); // what was queued before the close is still read
    int value = 0;
    EXPECT_THROW(queue.read(value, 10), RWTHRClosedException);
}

} // namespace
