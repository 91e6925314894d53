/*
 * Exercises the threading kit on real threads. RWThreadFunction runs a callable on a new thread
 * built from an attribute; RWRunnableFunction runs it on whichever thread starts it; RWServerPool
 * runs enqueued runnables on a fixed set of pool threads. The test thread and the workers are kept
 * in step by atomics polled with short sleeps, or by a mutex the test holds as a gate, so each
 * state is checked only once the worker has surely reached it. Cancellation requests take effect
 * at the target's cancellation points (rwServiceCancellation, the runnable's sleep) as a thrown
 * RWCancellation. The bodies rethrow it, and the completion state then reads canceled.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <set>
#include <vector>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWRunnableFunction.h"
#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWServerPool.h"
#include "platform/kit/RWTThreadLocal.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the calling thread's own attributes through pthreads and returns their stack size. If the
// attributes cannot be read it returns 0, which makes the caller's EXPECT_GE fail rather than pass
// by chance.
size_t ownStackSize()
{
    pthread_attr_t attr;
    size_t size = 0;
    // pthread_getattr_np is a GNU extension, so this helper needs glibc or a libc that provides
    // it.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    return size;
}

TEST(RWThreadFunction, RunsOnItsOwnThreadWithTheRequestedStackSize)
{
    RWThreadAttribute attribute;
    // Larger than the platform default, so that only the attribute can give it
    // (a reused stack may be larger than asked, never smaller).
    const size_t wanted = 24u * 1024 * 1024;
    // The getter must give back exactly what was set, so the attribute holds the value unchanged
    // until the thread is made from it.
    attribute.setStackCommitSize(wanted);
    EXPECT_EQ(attribute.getStackCommitSize(), wanted);
    size_t seen = 0;
    RWThreadId runner;
    RWThreadFunction thread = RWThreadFunction::make(
        [&] {
            seen = ownStackSize();
            runner = rwThreadId();
        },
        attribute);
    // seen and runner are plain variables written by the worker, so they are read only after join
    // has returned.
    thread.start();
    thread.join();
    EXPECT_GE(seen, wanted);
    EXPECT_NE(runner, rwThreadId());
    // threadId() still answers after the thread has ended, and it names the thread that ran the
    // body.
    EXPECT_EQ(thread.threadId(), runner);
    EXPECT_EQ(thread.getCompletionState(), RW_THR_NORMAL);
}

TEST(RWThreadFunction, AFailureIsRecordedAndRaisedOnRequest)
{
    // The exception leaves the body on the worker thread. It does not come out of start() or
    // join(), which both return normally; it is kept for raise().
    RWThreadFunction thread = RWThreadFunction::make([] { throw RWxmsg("broken"); });
    thread.start();
    thread.join();
    EXPECT_EQ(thread.getCompletionState(), RW_THR_FAILED);
    try {
        // raise() rethrows the stored exception on the calling thread with its original why()
        // text.
        thread.raise();
        FAIL() << "nothing raised";
    } catch (const RWxmsg& error) {
        EXPECT_STREQ(error.why(), "broken");
    }
}

TEST(RWThreadFunction, StartingAnActiveThreadAgainIsRefused)
{
    RWMutexLock gate;
    // The test holds the gate, so the body blocks on it and the thread is surely still active when
    // start() is called a second time.
    gate.acquire();
    RWThreadFunction thread = RWThreadFunction::make([&] { RWMutexLock::LockGuard wait(gate); });
    thread.start();
    EXPECT_THROW(thread.start(), RWxmsg);
    // Release comes before join; otherwise join would wait forever on a body that is blocked on
    // the gate.
    gate.release();
    thread.join();
}

TEST(RWRunnableFunction, RunsInTheStartingThread)
{
    RWThreadId runner;
    RWRunnableFunction function = RWRunnableFunction::make([&] { runner = rwThreadId(); });
    // No new thread is made: start() runs the body to its end before returning, so runner is
    // already set here, and the state is back to initial.
    function.start();
    EXPECT_EQ(runner, rwThreadId());
    EXPECT_EQ(function.getExecutionState(), RW_THR_INITIAL);
}

TEST(RWServerPool, RunsQueuedTasksOnItsThreadsAndFinishesTheQueueOnStop)
{
    RWServerPool pool = RWServerPool::make(3);
    pool.start();
    // The mask is every state bit except initial and starting, so wait reports signaled once the
    // pool has left startup, within the given bound.
    EXPECT_EQ(pool.wait(~static_cast<unsigned long>(RW_THR_INITIAL | RW_THR_STARTING), 10000), RW_THR_SIGNALED);
    // An idle pool that has started is either running or waiting for work, and either bit passes.
    EXPECT_TRUE(pool.getExecutionState() & (RW_THR_RUNNING | RW_THR_SERVER_WAIT));

    RWMutexLock lock;
    std::set<unsigned> threads;
    std::atomic<int> done{0};
    std::vector<RWRunnableFunction> tasks;
    // Twelve tasks of 20 ms each on three threads keep work queued, so stop() is called while
    // tasks are still pending.
    for (int i = 0; i < 12; ++i) {
        tasks.push_back(RWRunnableFunction::make([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // threads is a std::set shared by all pool threads, so every insert is made under
            // lock.
            RWMutexLock::LockGuard guard(lock);
            threads.insert(rwThreadId().hash());
            ++done;
        }));
        pool.enqueue(tasks.back());
    }
    // stop() lets the queue drain: all 12 tasks are counted after join, so queued work is
    // finished, not dropped.
    pool.stop();
    pool.join();
    EXPECT_EQ(done.load(), 12);
    // At most three distinct ids, one per pool thread, and none of them is the test thread's.
    EXPECT_LE(threads.size(), 3u);
    EXPECT_EQ(threads.count(rwThreadId().hash()), 0u);
    EXPECT_EQ(pool.getExecutionState(), RW_THR_INITIAL);
}

TEST(RWServerPool, JoiningATaskWaitsWhileItIsStillQueued)
{
    RWServerPool pool = RWServerPool::make(1);
    pool.start();
    RWMutexLock gate;
    gate.acquire();
    // With one pool thread held up by blocker, queued cannot start, so a bounded join on it must
    // time out instead of returning as done.
    RWRunnableFunction blocker = RWRunnableFunction::make([&] { RWMutexLock::LockGuard wait(gate); });
    std::atomic<bool> ran{false};
    RWRunnableFunction queued = RWRunnableFunction::make([&] { ran = true; });
    pool.enqueue(blocker);
    pool.enqueue(queued);
    EXPECT_EQ(queued.join(100), RW_THR_TIMEOUT);
    // Freeing the gate lets blocker end, and the single pool thread then takes queued.
    gate.release();
    queued.join();
    EXPECT_TRUE(ran.load());
    pool.stop();
    pool.join();
}

TEST(RWServerPool, CancelledTaskLeavesAtItsCancellationPointAndThePoolGoesOn)
{
    // With a single thread, the later task runs on the very thread whose task was cancelled.
    RWServerPool pool = RWServerPool::make(1);
    pool.start();
    std::atomic<bool> started{false};
    std::atomic<bool> caught{false};
    RWRunnableFunction task = RWRunnableFunction::make([&] {
        started = true;
        try {
            for (;;) {
                rwServiceCancellation();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const RWCancellation&) {
            caught = true;
            // The exception is rethrown so that the task ends through the cancellation; the
            // completion check below depends on this.
            throw;
        }
    });
    pool.enqueue(task);
    while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The request goes to the pool, not to the task, yet the running task takes it at its next
    // rwServiceCancellation.
    pool.requestCancellation();
    ASSERT_EQ(task.join(10000), RW_THR_COMPLETED);
    EXPECT_TRUE(caught.load());
    EXPECT_EQ(task.getCompletionState(), RW_THR_CANCELED);

    // This task is enqueued after the cancelled one and must run to its end, which shows the
    // request was used up.
    std::atomic<bool> next{false};
    RWRunnableFunction later = RWRunnableFunction::make([&] {
        rwServiceCancellation(); // no request is left over for the next task
        next = true;
    });
    pool.enqueue(later);
    later.join();
    EXPECT_TRUE(next.load());
    EXPECT_EQ(later.getCompletionState(), RW_THR_NORMAL);
    pool.stop();
    pool.join();
}

TEST(RWRunnable, ABoundedCancellationRequestReturnsOnceTheTargetTookIt)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> caught{false};
    RWRunnableFunction task = RWRunnableFunction::make([&] {
        started = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        try {
            for (;;) {
                rwServiceCancellation();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const RWCancellation&) {
            caught = true;
            throw;
        }
    });
    // A runnable function runs on the thread that starts it, so this helper thread carries the
    // task and the test thread stays free to send requests.
    RWThreadFunction thread = RWThreadFunction::make([&] { task.start(); });
    thread.start();
    while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The target reaches no cancellation point yet: the wait runs out.
    EXPECT_EQ(task.requestCancellation(20), RW_THR_TIMEOUT);
    // From here the task loops on rwServiceCancellation, so the next bounded request is taken and
    // acknowledged.
    release = true;
    // Now it takes the request at its next point.
    EXPECT_EQ(task.requestCancellation(60000), RW_THR_ACKNOWLEDGED);
    thread.join();
    EXPECT_TRUE(caught.load());
    EXPECT_EQ(task.getCompletionState(), RW_THR_CANCELED);
    // A runnable that no longer runs has nothing to take: answered at once.
    EXPECT_EQ(task.requestCancellation(60000), RW_THR_ACKNOWLEDGED);
}

TEST(RWRunnable, CancellingAnOuterRunnablePassesThroughAnInnerOne)
{
    std::atomic<bool> innerRunning{false};
    RWRunnableFunction inner;
    bool outerSawCancellation = false;
    RWThreadFunction outer = RWThreadFunction::make([&] {
        // inner is made and started on outer's thread, so it runs nested inside outer's body.
        inner = RWRunnableFunction::make([&] {
            innerRunning = true;
            for (;;) {
                rwServiceCancellation();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        try {
            inner.start();
        } catch (const RWCancellation&) {
            outerSawCancellation = true;
            throw;
        }
    });
    outer.start();
    while (!innerRunning.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The request goes only to outer. The nested loop still takes it, and the RWCancellation
    // unwinds through inner.start() into outer, which rethrows it.
    outer.requestCancellation();
    ASSERT_EQ(outer.join(10000), RW_THR_COMPLETED);
    EXPECT_TRUE(outerSawCancellation);
    EXPECT_EQ(inner.getCompletionState(), RW_THR_CANCELED);
    EXPECT_EQ(outer.getCompletionState(), RW_THR_CANCELED);
}

TEST(RWRunnable, CancellingAnInnerRunnableLeavesTheOuterOneRunning)
{
    std::atomic<bool> innerRunning{false};
    RWRunnableFunction inner = RWRunnableFunction::make([&] {
        innerRunning = true;
        for (;;) {
            rwServiceCancellation();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    bool outerFinished = false;
    RWThreadFunction outer = RWThreadFunction::make([&] {
        inner.start();
        rwServiceCancellation();
        outerFinished = true;
    });
    outer.start();
    while (!innerRunning.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Only inner is asked. Its cancellation ends inner.start() without propagating, and outer's
    // own rwServiceCancellation then finds nothing pending.
    inner.requestCancellation();
    ASSERT_EQ(outer.join(10000), RW_THR_COMPLETED);
    EXPECT_EQ(inner.getCompletionState(), RW_THR_CANCELED);
    EXPECT_TRUE(outerFinished);
    EXPECT_EQ(outer.getCompletionState(), RW_THR_NORMAL);
}

TEST(RWRunnableSelf, SleepEndsEarlyOnACancellationRequest)
{
    std::atomic<bool> sleeping{false};
    bool cancelledAfterSleep = false;
    RWThreadFunction thread = RWThreadFunction::make([&] {
        sleeping = true;
        // sleep on the current thread's runnable is a wait that a request ends early: the 60000
        // sleep returns soon after the request, which is still pending, so the next
        // rwServiceCancellation throws.
        rwRunnable().sleep(60000);
        try {
            rwServiceCancellation();
        } catch (const RWCancellation&) {
            cancelledAfterSleep = true;
            throw;
        }
    });
    thread.start();
    while (!sleeping.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the thread time to be inside sleep, so the request interrupts the sleep rather than
    // coming before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    thread.requestCancellation();
    ASSERT_EQ(thread.join(10000), RW_THR_COMPLETED);
    EXPECT_TRUE(cancelledAfterSleep);
}

TEST(rwServiceCancellation, DoesNothingOutsideARunnable)
{
    // The test thread is not a runnable: rwRunnable() gives an invalid handle there, and servicing
    // cancellation is a no-op rather than an error.
    EXPECT_FALSE(rwRunnable().isValid());
    EXPECT_NO_THROW(rwServiceCancellation());
}

TEST(RWTThreadLocal, EachThreadHasItsOwnValue)
{
    // The value 5 set on the test thread is not seen by the new thread, which starts from a
    // value-initialized 0. The new thread's write of 9 leaves the test thread's 5 unchanged.
    RWTThreadLocal<int> slot;
    slot = 5;
    int seenInThread = -1;
    RWThreadFunction thread = RWThreadFunction::make([&] {
        seenInThread = slot;
        slot = 9;
    });
    thread.start();
    thread.join();
    EXPECT_EQ(seenInThread, 0);
    EXPECT_EQ(static_cast<int>(slot), 5);
}

} // namespace

namespace {

TEST(RWServerPool, TaskEnqueuedAfterStopNeverRunsAndJoiningItReturns)
{
    RWServerPool pool = RWServerPool::make(1);
    pool.start();
    pool.stop();
    pool.join();
    std::atomic<bool> ran{false};
    RWRunnableFunction late = RWRunnableFunction::make([&] { ran = true; });
    // Enqueuing on a stopped pool does not throw. The runnable is reported completed without ever
    // running, and the pool's queue stays empty.
    pool.enqueue(late);
    EXPECT_EQ(late.join(10000), RW_THR_COMPLETED);
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(pool.entries(), 0u);
}

} // namespace
