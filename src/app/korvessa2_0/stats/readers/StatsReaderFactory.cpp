/*
 * Tracks StatsReader objects by handle in an expiring handle table. open builds a reader and
 * inserts it, keep and unkeep pin and release it by handle, and close removes it. Readers a client
 * never closes are left to the table's janitor.
 */
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"

#include <utility>

#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"

StatsReaderFactory* StatsReaderFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize,
                                                 int32_t janitorInterval, int32_t idleTimeout, SecondsClock clock)
{
    // create comes from ProcessWide, which the friend declaration lets reach the private
    // constructor.
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout, std::move(clock));
}

StatsReaderFactory::StatsReaderFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout, SecondsClock clock)
    : ExpiringHandleTable("Stats Handle Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, false,
                          std::move(clock))
{ }

uint64_t StatsReaderFactory::open(const RunID& runId, int32_t depth)
{
    StatsReader* reader = new StatsReader(runId, depth);
    // A reader for an unregistered job never gets a handle. Deleting it here releases nothing it
    // did not take.
    if (!reader->isValid()) {
        delete reader;
        return kNoReader;
    }
    try {
        return insert(reader);
    } catch (const HandleMgrNoMoreHandles&) {
        delete reader; // drops its keep on the job
        throw;
    }
}

StatsReader StatsReaderFactory::keep(uint64_t handle)
{
    // The cast holds because open is the only place this factory inserts, and it inserts only
    // StatsReader objects.
    return *static_cast<StatsReader*>(HandleMgrJanitor::keep(handle));
}

void StatsReaderFactory::unkeep(uint64_t handle)
{
    HandleMgrJanitor::unkeep(handle);
}

void StatsReaderFactory::close(uint64_t handle)
{
    // remove deletes the reader, and deleting it drops its keep on the job.
    remove(handle);
}
