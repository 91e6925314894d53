#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>

#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWWaitStatus.h"

// A condition bound to one RWMutexLock, which the caller holds around every
// wait. Waits are cut into slices; between slices a pending cancellation of
// the calling thread is serviced (RWCancellation, with the mutex held again).
class RWCondition {
public:
    explicit RWCondition(RWMutexLock& mutex);
    RWCondition(const RWCondition&) = delete;
    RWCondition& operator=(const RWCondition&) = delete;

    void acquire() { mutex_.acquire(); }
    void release() { mutex_.release(); }

    // Waits until signalled (spurious wake-ups are possible, as with any
    // condition: callers re-check their predicate).
    void wait();
    // Waits until signalled or until the time has passed. A signal given
    // while a slice was timing out wakes nobody; the wait then sees it by the
    // count of signals and answers signalled (possibly for another waiter's
    // signal: a spurious wake-up, as with any condition).
    RWWaitStatus wait(unsigned long milliseconds);
    // Waits until holds() (called with the mutex held) is true or the time
    // has passed; returns holds(). The predicate is checked after every
    // wake-up and every slice.
    template <class Predicate> bool waitFor(unsigned long milliseconds, Predicate holds);

    void signal();
    void signalAll();

private:
    RWMutexLock& mutex_;
    std::condition_variable cond_;
    // Signals given so far: a timed wait whose slice timed out compares it
    // with the count it started with.
    std::atomic<uint64_t> signals_{0};
};

template <class Predicate> bool RWCondition::waitFor(unsigned long milliseconds, Predicate holds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!holds()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        wait(std::min<unsigned long>(static_cast<unsigned long>(left), RW_THR_WAIT_SLICE_MS));
    }
    return true;
}
