#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"

namespace {
StatsReaderFactory* theFactory = nullptr;
} // namespace

StatsReaderFactory* StatsReaderFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize,
                                                 int32_t janitorInterval, int32_t idleTimeout)
{
    if (!theFactory)
        theFactory = new StatsReaderFactory(houseKeeper, tableSize, janitorInterval, idleTimeout);
    return theFactory;
}

StatsReaderFactory* StatsReaderFactory::getInstance()
{
    return theFactory;
}

void StatsReaderFactory::destroyInstance()
{
    delete theFactory;
}

StatsReaderFactory::StatsReaderFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
    : ExpiringHandleTable("Stats Handle Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, false)
{
}

StatsReaderFactory::~StatsReaderFactory()
{
    if (theFactory == this)
        theFactory = nullptr;
}
