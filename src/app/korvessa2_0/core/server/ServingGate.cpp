/*
 * Counts threads between enter and leave under one lock. Once close sets closed_, enter refuses,
 * while threads already inside can still leave.
 */
#include "app/korvessa2_0/core/server/ServingGate.h"

#include <cassert>

bool ServingGate::enter()
{
    RWMutexLock::LockGuard guard(lock_);
    if (closed_)
        return false;
    ++inside_;
    return true;
}

void ServingGate::leave()
{
    RWMutexLock::LockGuard guard(lock_);
    assert(inside_ > 0);
    --inside_;
}

int ServingGate::close()
{
    RWMutexLock::LockGuard guard(lock_);
    closed_ = true;
    return inside_;
}
