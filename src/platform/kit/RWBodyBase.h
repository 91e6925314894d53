#pragma once

#include <atomic>

#include "platform/kit/RWMutexLock.h"

// The shared body behind handles: a reference count and a mutex for the
// body's own fields. The last handle that lets go deletes the body.
class RWBodyBase {
public:
    using LockGuard = RWTLockGuard<RWBodyBase>;
    using UnlockGuard = RWTUnlockGuard<RWBodyBase>;

    RWBodyBase() = default;
    RWBodyBase(const RWBodyBase&) = delete;
    RWBodyBase& operator=(const RWBodyBase&) = delete;
    virtual ~RWBodyBase();

    void addReference() { references_.fetch_add(1, std::memory_order_relaxed); }
    // Returns the count left after this reference is gone.
    unsigned removeReference() { return references_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    unsigned references() const { return references_.load(std::memory_order_acquire); }

    void acquire() { mutex_.acquire(); }
    void release() { mutex_.release(); }
    RWMutexLock& mutex() { return mutex_; }

private:
    std::atomic<unsigned> references_{0};
    RWMutexLock mutex_;
};
