#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"

MetaSessionFactory* MetaSessionFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize,
                                                 int32_t janitorInterval, int32_t idleTimeout)
{
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout);
}

MetaSessionFactory::MetaSessionFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
    : ExpiringHandleTable("Meta Session Factory", houseKeeper, tableSize, janitorInterval, idleTimeout,
                          ServerConfig::getInstance() &&
                              ServerConfig::getInstance()->isTraceOn(ServerConfig::TRACE_SESSIONS))
{
}
