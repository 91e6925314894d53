#pragma once
// Holds a statistics item's lock for a scope: the critical section of a
// running body, nothing on a plain one. Writers that change a counters record
// through stats() hold it for one batch at a time:
//
//   {
//       StatsHandleLock lock(pairStats);
//       pairStats.stats()->rowsFromSource += blockRows;
//       pairStats.stats()->bytesFromSource += blockBytes;
//   }
//
// Never held while calling an update operation of the same item (the lock is
// not recursive) or while waiting for any other lock.

#include "app/korvessa2_0/stats/handles/StatsHandle.h"
#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"

class StatsHandleLock {
public:
    // The handle must live as long as the lock.
    explicit StatsHandleLock(const StatsHandle& handle) : body_(handle.imp()) { body_.acquire(); }
    // From inside a body's own operations.
    explicit StatsHandleLock(StatsHandleImp& body) : body_(body) { body_.acquire(); }
    ~StatsHandleLock() { body_.release(); }
    StatsHandleLock(const StatsHandleLock&) = delete;
    StatsHandleLock& operator=(const StatsHandleLock&) = delete;

private:
    StatsHandleImp& body_;
};
