/*
 * Wraps std::mutex under the acquire/release names that the lock guards call. native() exposes the
 * std::mutex so RWCondition can wait on it.
 */
#pragma once

#include <mutex>

#include "platform/kit/RWLockGuard.h"

// A non-recursive mutex.
class RWMutexLock {
public:
    using LockGuard = RWTLockGuard<RWMutexLock>;
    using UnlockGuard = RWTUnlockGuard<RWMutexLock>;

    RWMutexLock() = default;
    RWMutexLock(const RWMutexLock&) = delete;
    RWMutexLock& operator=(const RWMutexLock&) = delete;

    void acquire() { mutex_.lock(); }
    // Returns false at once, without blocking, when another holder has the mutex.
    bool tryAcquire() { return mutex_.try_lock(); }
    void release() { mutex_.unlock(); }

    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};
