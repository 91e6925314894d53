/*
 * Implements the counting semaphore with a count guarded by one mutex and a condition signalled
 * once per release. Waiters recheck the count in a loop, because a wake does not mean the count is
 * still above 0.
 */
#include "platform/kit/RWSemaphore.h"

#include <chrono>

RWSemaphore::RWSemaphore(size_t count) : available_(mutex_), count_(count)
{ }

void RWSemaphore::acquire()
{
    RWMutexLock::LockGuard lock(mutex_);
    while (count_ == 0)
        available_.wait();
    --count_;
}

RWWaitStatus RWSemaphore::acquire(unsigned long milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so wakes that find no unit do not stretch the total wait: with
    // 100 ms asked and a wake at 60 ms, the next wait is 40 ms.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    RWMutexLock::LockGuard lock(mutex_);
    while (count_ == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The cast truncates, so less than 1 ms left counts as 0 and ends the wait.
        if (left <= 0)
            return RW_THR_TIMEOUT;
        available_.wait(static_cast<unsigned long>(left));
    }
    --count_;
    return RW_THR_SIGNALED;
}

bool RWSemaphore::tryAcquire()
{
    RWMutexLock::LockGuard lock(mutex_);
    if (count_ == 0)
        return false;
    --count_;
    return true;
}

void RWSemaphore::release()
{
    RWMutexLock::LockGuard lock(mutex_);
    ++count_;
    // One unit added, one waiter woken.
    available_.signal();
}
