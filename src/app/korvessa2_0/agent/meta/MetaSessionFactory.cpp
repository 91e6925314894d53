#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"

namespace {
MetaSessionFactory* theFactory = nullptr;
} // namespace

MetaSessionFactory* MetaSessionFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize,
                                                 int32_t janitorInterval, int32_t idleTimeout)
{
    if (!theFactory)
        theFactory = new MetaSessionFactory(houseKeeper, tableSize, janitorInterval, idleTimeout);
    return theFactory;
}

MetaSessionFactory* MetaSessionFactory::getInstance()
{
    return theFactory;
}

void MetaSessionFactory::destroyInstance()
{
    delete theFactory;
}

MetaSessionFactory::MetaSessionFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
    : ExpiringHandleTable("Meta Session Factory", houseKeeper, tableSize, janitorInterval, idleTimeout,
                          ServerConfig::getInstance() &&
                              ServerConfig::getInstance()->isTraceOn(ServerConfig::TRACE_SESSIONS))
{
}

MetaSessionFactory::~MetaSessionFactory()
{
    if (theFactory == this)
        theFactory = nullptr;
}
