#pragma once

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "platform/kit/RWLockGuard.h"

// Many readers or one writer. release() ends whichever hold the calling
// thread has.
class RWReadersWriterLock {
public:
    using ReadLockGuard = RWTReadLockGuard<RWReadersWriterLock>;
    using WriteLockGuard = RWTWriteLockGuard<RWReadersWriterLock>;

    RWReadersWriterLock() = default;
    RWReadersWriterLock(const RWReadersWriterLock&) = delete;
    RWReadersWriterLock& operator=(const RWReadersWriterLock&) = delete;

    void acquireRead();
    void acquireWrite();
    void release();

private:
    std::shared_mutex mutex_;
    std::atomic<std::thread::id> writer_{};
};
