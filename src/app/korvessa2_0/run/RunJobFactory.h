#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWMutexLock.h"

// The process-wide owner of run jobs: their handle table (with idle expiry on
// the housekeeper), the registry of running jobs and the thread budget. This
// part holds what start-up and shutdown use; the jobs themselves come with the
// run machinery.
class RunJobFactory : public ExpiringHandleTable, public ProcessWide<RunJobFactory> {
    friend class ProcessWide<RunJobFactory>;

public:
    static RunJobFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                   int32_t idleTimeout);

    // Ends every running job (cancelling them when asked) and returns when none
    // runs any more; false when a cancellation was refused.
    bool stopRunningJobs(bool cancel);

    // Work items of all runs that wait to retry a sort-memory reservation:
    // each counts once while it waits. Admission of new runs reads the count.
    void addSortWaiter();
    void removeSortWaiter();
    int32_t getSortWaiters() const;

private:
    RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval, int32_t idleTimeout);

    // The sort-waiter count and its lock.
    mutable RWMutexLock sortWaitersLock_;
    int32_t sortWaiters_ = 0;
};
