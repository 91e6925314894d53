/*
 * Checks threads started under the interrupted start policy, and moving move-only values through
 * RWTPCValQueue. A held thread does not run its body until releaseInterrupt, so a handle stored
 * before the release is visible to the body. The queue test traces writes and reads, timed and
 * untimed, for values that may only be moved.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWTPCValQueue.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls the flag every 5 ms until it is set or the time passes, then answers its final state.
bool eventually(const std::atomic<bool>& flag, int milliseconds = 10000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!flag.load() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return flag.load();
}

TEST(HeldThread, RunsOnlyOnceReleasedAndFindsItsStoredHandle)
{
    RWThreadAttribute attribute;
    // Under this policy start makes the thread but holds it interrupted until releaseInterrupt.
    attribute.setStartPolicy(RW_THR_START_INTERRUPTED);
    std::atomic<bool> ran{false};
    RWThreadFunction stored;
    std::atomic<bool> sawItself{false};
    RWThreadFunction thread = RWThreadFunction::make(
        [&] {
            sawItself = stored.isSelf();
            ran = true;
        },
        attribute);
    thread.start();
    EXPECT_TRUE(thread.isInterrupted());
    // The 100 ms gives an unheld thread time to run, so the checks below show that the hold really
    // held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(thread.hasBegunRunning());

    // The handle is stored before the release, so the body's isSelf check finds it already set.
    stored = thread;
    thread.releaseInterrupt();
    ASSERT_TRUE(eventually(ran));
    thread.join();
    EXPECT_TRUE(sawItself.load());
    EXPECT_FALSE(thread.isInterrupted());
    EXPECT_TRUE(thread.hasBegunRunning());
}

TEST(HeldThread, DefaultPolicyRunsAtOnceAndReleaseIsHarmless)
{
    std::atomic<bool> ran{false};
    RWThreadFunction thread = RWThreadFunction::make([&] { ran = true; });
    EXPECT_FALSE(thread.hasBegunRunning());
    thread.start();
    ASSERT_TRUE(eventually(ran));
    thread.join();
    // A release on a thread that was never held and has already ended has no effect.
    thread.releaseInterrupt();
    EXPECT_TRUE(thread.hasBegunRunning());
    // An empty runnable handle reports that it has not begun running.
    EXPECT_FALSE(RWRunnable().hasBegunRunning());
}

// A value that may only be moved: the queue must never copy it.
using Owner = std::unique_ptr<int>;

TEST(RWTPCValQueueMove, MoveOnlyValuesTravelInOrder)
{
    // The capacity of 2 lets the first two values in, and the third finds the queue full.
    RWTPCValQueue<Owner> queue(2);
    queue.write(std::make_unique<int>(1));
    Owner second = std::make_unique<int>(2);
    ASSERT_TRUE(queue.write(std::move(second), 10));
    EXPECT_EQ(second, nullptr);

    // A timed write into the full queue fails and leaves the value with the caller.
    Owner third = std::make_unique<int>(3);
    // The timed write gives up after 10 ms and leaves the value with the caller.
    EXPECT_FALSE(queue.write(std::move(third), 10));
    ASSERT_NE(third, nullptr);

    Owner out;
    ASSERT_TRUE(queue.read(out, 10));
    EXPECT_EQ(*out, 1);
    // Values come out in the order they were written, 1 then 2.
    EXPECT_EQ(*queue.read(), 2);
    EXPECT_FALSE(queue.read(out, 10));
    EXPECT_EQ(*out, 1); // a failed read leaves the target alone
}

} // namespace
