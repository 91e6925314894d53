#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"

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

private:
    RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval, int32_t idleTimeout);
};
