#pragma once

#include <cstddef>

#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWWaitStatus.h"

// A counting semaphore. release adds one to the count and wakes one waiter;
// acquire waits until the count is above 0 and takes one. The untimed acquire
// is a cancellation point between its slices (RWCondition), so a thread that
// waits for a partner that never releases can still be cancelled.
//
//   RWSemaphore started(0);
//   launch(worker);      // the worker calls started.release() once it is set up
//   started.acquire();   // returns after that release
class RWSemaphore {
public:
    explicit RWSemaphore(size_t count = 0);
    RWSemaphore(const RWSemaphore&) = delete;
    RWSemaphore& operator=(const RWSemaphore&) = delete;

    void acquire();
    // RW_THR_SIGNALED when one was taken, RW_THR_TIMEOUT when the time passed.
    RWWaitStatus acquire(unsigned long milliseconds);
    // Takes one only when the count is above 0; never waits.
    bool tryAcquire();
    void release();

private:
    RWMutexLock mutex_;
    RWCondition available_; // signalled once per release
    size_t count_; // guarded by mutex_
};
