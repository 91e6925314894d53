#pragma once

#include <condition_variable>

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
    // Waits until signalled or until the time has passed.
    RWWaitStatus wait(unsigned long milliseconds);

    void signal();
    void signalAll();

private:
    RWMutexLock& mutex_;
    std::condition_variable cond_;
};
