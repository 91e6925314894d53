#pragma once
// The process-wide table of statistics readers that clients open with
// RunStatsOpen, read with RunStatsNext and close with RunStatsClose.
//
// A reader enters the table kept. The operations keep it while they use it
// and unkeep it afterwards, so a reader a client forgot to close becomes idle
// and the janitor, run on the housekeeper, deletes it once it has been idle
// longer than the idle time-out; deleting a reader drops its keep on its job.
//
//   uint64_t handle = factory->open(runId, depth);   // all bits set: no such job
//   factory->unkeep(handle);
//   ...
//   StatsReader reader = factory->keep(handle);      // throws for a bad handle
//   std::vector<StatsHandle> changes = reader.read();
//   factory->unkeep(handle);
//   ...
//   factory->close(handle);

#include <cstdint>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/readers/StatsReader.h"

class StatsReaderFactory : public ExpiringHandleTable, public ProcessWide<StatsReaderFactory> {
    friend class ProcessWide<StatsReaderFactory>;

public:
    // The answer of open for a job that is not registered.
    static constexpr uint64_t kNoReader = ~uint64_t(0);

    // Later calls return the first call's table and ignore their arguments.
    static StatsReaderFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                        int32_t idleTimeout, SecondsClock clock = systemSeconds);

    // A new reader's handle, or kNoReader when the reader is not valid. A full
    // table throws HandleMgrNoMoreHandles (the reader is deleted first).
    uint64_t open(const RunID& runId, int32_t depth);
    // The reader of the handle, kept (spared by the janitor) until unkeep.
    // Throws HandleMgrJanitorBadHandle when the handle names no reader.
    StatsReader keep(uint64_t handle);
    // Lets the reader become idle; it expires when idle too long.
    void unkeep(uint64_t handle);
    // Deletes the reader; a wrong handle is only logged.
    void close(uint64_t handle);

private:
    StatsReaderFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval, int32_t idleTimeout,
                       SecondsClock clock);
};
