#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"

StatsReaderFactory* StatsReaderFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize,
                                                 int32_t janitorInterval, int32_t idleTimeout)
{
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout);
}

StatsReaderFactory::StatsReaderFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
    : ExpiringHandleTable("Stats Handle Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, false)
{
}
