/*
 * Checks that a pool task blocked in a wait that nothing will end is freed by the pool's
 * cancellation request within one wait slice. The wait may be on a condition, on an empty queue,
 * or a timed wait far longer than a slice.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWRunnableFunction.h"
#include "platform/kit/RWServerPool.h"
#include "platform/kit/RWTPCValQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pool task blocked in a wait that nobody ends is asked to cancel: it must
// leave within one wait slice, with the cancellation passed through its body.
template <class Wait> void expectCancelledWithinOneSlice(Wait wait)
{
    // The pool is started before the task is enqueued, and stopped and joined at the end.
    RWServerPool pool = RWServerPool::make(2);
    pool.start();
    std::atomic<bool> waiting{false};
    std::atomic<bool> caught{false};
    RWRunnableFunction task = RWRunnableFunction::make([&] {
        try {
            // The flag is set just before the wait, and the test spins on it so that the
            // cancellation request comes only once the task is running.
            waiting = true;
            wait();
        } catch (const RWCancellation&) {
            caught = true;
            // The rethrow lets the task end as cancelled rather than completed normally, which the
            // completion-state check below relies on.
            throw;
        }
    });
    pool.enqueue(task);
    while (!waiting.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto asked = Clock::now();
    pool.requestCancellation();
    // The join allows one slice plus three seconds of margin for scheduling.
    ASSERT_EQ(task.join(RW_THR_WAIT_SLICE_MS + 3000), RW_THR_COMPLETED);
    EXPECT_LE(Clock::now() - asked, std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS + 3000));
    EXPECT_TRUE(caught.load());
    EXPECT_EQ(task.getCompletionState(), RW_THR_CANCELED);
    pool.stop();
    pool.join();
}

TEST(Cancellation, TaskWaitingOnAConditionLeavesWithinOneSlice)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    expectCancelledWithinOneSlice([&] {
        RWMutexLock::LockGuard guard(mutex);
        // The endless loop means only cancellation can bring this task out.
        for (;;)
            condition.wait();
    });
}

TEST(Cancellation, TaskReadingAnEmptyQueueLeavesWithinOneSlice)
{
    RWTPCValQueue<int> queue(4);
    // The read that was cancelled must not have left or taken an entry.
    expectCancelledWithinOneSlice([&] { queue.read(); });
    EXPECT_EQ(queue.entries(), 0u);
}

TEST(Cancellation, TimedConditionWaitLongerThanASliceIsACancellationPoint)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    expectCancelledWithinOneSlice([&] {
        RWMutexLock::LockGuard guard(mutex);
        // The timeout of 240000 ms, four minutes, is far beyond the join bound, so only
        // cancellation can end this wait in time.
        condition.wait(240000);
    });
}

} // namespace
