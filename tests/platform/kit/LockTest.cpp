#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/kit/RWCondition.h"
#include "platform/kit/RWReadersWriterLock.h"
#include "platform/kit/RWSemaphore.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

TEST(RWCondition, TimedWaitReportsTimeoutOrSignal)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    RWMutexLock::LockGuard guard(mutex);
    EXPECT_EQ(condition.wait(50), RW_THR_TIMEOUT);

    bool ready = false;
    RWThreadFunction signaller = RWThreadFunction::make([&] {
        RWMutexLock::LockGuard inner(mutex);
        ready = true;
        condition.signal();
    });
    signaller.start();
    while (!ready)
        ASSERT_NE(condition.wait(20000), RW_THR_TIMEOUT);
    RWMutexLock::UnlockGuard letGo(mutex);
    signaller.join();
}

// The signal comes while the waiter's slice has timed out and waits to take
// the mutex back: the signaller holds the mutex across the slice's end. The
// waiter must still see the predicate, not slice on for ever.
// A timed wait nobody signals lasts at least its time, short ones too: a
// wait of 1 ms that ended at once would make a caller's wait loop spin.
TEST(RWCondition, AnUnsignalledTimedWaitLastsItsTime)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    RWMutexLock::LockGuard guard(mutex);
    for (unsigned long ms : {1UL, 2UL, 5UL}) {
        const auto start = std::chrono::steady_clock::now();
        RWWaitStatus status;
        // A spurious wake-up may end a wait early as a signal; only a
        // timeout is bound to the time.
        do
            status = condition.wait(ms);
        while (status != RW_THR_TIMEOUT && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms));
        EXPECT_EQ(status, RW_THR_TIMEOUT) << ms;
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
    }
}

// Once the waiter has set waiting (under the mutex, before it waits), holds
// the mutex across the end of the waiter's first wait slice, so that a
// signal given then wakes nobody, and runs signal under it.
void signalAsTheWaitersSliceEnds(RWMutexLock& mutex, const bool& waiting, const std::function<void()>& signal)
{
    for (;;) {
        RWMutexLock::LockGuard guard(mutex);
        if (waiting)
            break;
    }
    RWMutexLock::LockGuard guard(mutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS + 300));
    signal();
}

TEST(RWCondition, ASignalGivenAsTheWaitersSliceEndsIsNotLost)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    bool waiting = false;
    bool ready = false;
    std::atomic<bool> woke{false};
    RWThreadFunction waiter = RWThreadFunction::make([&] {
        RWMutexLock::LockGuard guard(mutex);
        waiting = true;
        while (!ready)
            condition.wait();
        woke = true;
    });
    waiter.start();
    signalAsTheWaitersSliceEnds(mutex, waiting, [&] {
        ready = true;
        condition.signalAll();
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!woke && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(woke.load()) << "the waiter missed the signal";
    // Frees a waiter that missed it, so the test ends either way.
    while (!woke) {
        {
            RWMutexLock::LockGuard guard(mutex);
            condition.signalAll();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waiter.join();
}

// Runs wait on a thread that holds the mutex. Once it waits, the mutex is
// held across the end of its first slice, so a signal given then wakes
// nobody, and signal runs under it. Answers how many milliseconds the wait
// lasted.
long long waitSignalledAsASliceEnds(RWMutexLock& mutex, const std::function<void()>& wait,
                                    const std::function<void()>& signal)
{
    bool waiting = false;
    std::atomic<long long> waitedMs{-1};
    RWThreadFunction waiter = RWThreadFunction::make([&] {
        RWMutexLock::LockGuard guard(mutex);
        waiting = true;
        const auto start = std::chrono::steady_clock::now();
        wait();
        waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    });
    waiter.start();
    signalAsTheWaitersSliceEnds(mutex, waiting, signal);
    EXPECT_EQ(waiter.join(30000), RW_THR_COMPLETED);
    return waitedMs.load();
}

// A long wait for a predicate sees it after the slice that missed the
// signal, not when its time has passed.
TEST(RWCondition, APredicateWaitSeesWhatWasSetAsASliceEnded)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    bool ready = false;
    bool held = false;
    const long long waitedMs = waitSignalledAsASliceEnds(
        mutex, [&] { held = condition.waitFor(20000, [&] { return ready; }); },
        [&] {
            ready = true;
            condition.signal();
        });
    EXPECT_TRUE(held);
    // One slice after the signal at most, with a wide margin; a lost signal
    // would end the wait only at its 20 s.
    EXPECT_LT(waitedMs, 10000);
}

// The same moment for a plain timed wait: the signal still ends it as
// signalled, not at its deadline.
TEST(RWCondition, ATimedWaitSeesASignalGivenAsASliceEnded)
{
    RWMutexLock mutex;
    RWCondition condition(mutex);
    RWWaitStatus status = RW_THR_TIMEOUT;
    const long long waitedMs = waitSignalledAsASliceEnds(
        mutex, [&] { status = condition.wait(20000); }, [&] { condition.signal(); });
    EXPECT_EQ(status, RW_THR_SIGNALED);
    EXPECT_LT(waitedMs, 10000);
}

TEST(RWReadersWriterLock, ReadersShareAndAWriterWaitsForThem)
{
    RWReadersWriterLock lock;
    lock.acquireRead();
    std::atomic<bool> secondReader{false};
    RWThreadFunction reader = RWThreadFunction::make([&] {
        RWReadersWriterLock::ReadLockGuard guard(lock);
        secondReader = true;
    });
    reader.start();
    ASSERT_EQ(reader.join(10000), RW_THR_COMPLETED);
    EXPECT_TRUE(secondReader.load());

    std::atomic<bool> wrote{false};
    RWThreadFunction writer = RWThreadFunction::make([&] {
        RWReadersWriterLock::WriteLockGuard guard(lock);
        wrote = true;
    });
    writer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(wrote.load());
    lock.release();
    ASSERT_EQ(writer.join(10000), RW_THR_COMPLETED);
    EXPECT_TRUE(wrote.load());

    lock.acquireWrite();
    lock.release(); // release ends the write hold of this thread
    lock.acquireRead();
    lock.release();
}

TEST(RWSemaphore, CountsReleasesAndTakesOnePerAcquire)
{
    RWSemaphore semaphore(2);
    EXPECT_TRUE(semaphore.tryAcquire());
    EXPECT_EQ(semaphore.acquire(10), RW_THR_SIGNALED);
    EXPECT_FALSE(semaphore.tryAcquire());
    EXPECT_EQ(semaphore.acquire(30), RW_THR_TIMEOUT);
    semaphore.release();
    semaphore.release();
    EXPECT_TRUE(semaphore.tryAcquire());
    EXPECT_TRUE(semaphore.tryAcquire());
    EXPECT_FALSE(semaphore.tryAcquire());
}

TEST(RWSemaphore, AcquireReturnsOnlyAfterTheOtherThreadReleased)
{
    RWSemaphore started(0);
    std::atomic<bool> setUp{false};
    RWThreadFunction worker = RWThreadFunction::make([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        setUp = true;
        started.release();
    });
    worker.start();
    started.acquire();
    EXPECT_TRUE(setUp.load());
    EXPECT_FALSE(started.tryAcquire());
    ASSERT_EQ(worker.join(10000), RW_THR_COMPLETED);
}

} // namespace
