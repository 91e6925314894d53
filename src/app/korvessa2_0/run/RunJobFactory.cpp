#include "app/korvessa2_0/run/RunJobFactory.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "platform/kit/RWCancellation.h"

namespace {

RunJobFactory* theFactory = nullptr;

bool verbose()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_JOB_FACTORY);
}

} // namespace

RunJobFactory* RunJobFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
{
    if (!theFactory)
        theFactory = new RunJobFactory(houseKeeper, tableSize, janitorInterval, idleTimeout);
    return theFactory;
}

RunJobFactory* RunJobFactory::getInstance()
{
    return theFactory;
}

void RunJobFactory::destroyInstance()
{
    delete theFactory;
}

RunJobFactory::RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                             int32_t idleTimeout)
    : ExpiringHandleTable("Run Job Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, verbose())
{
}

RunJobFactory::~RunJobFactory()
{
    if (theFactory == this)
        theFactory = nullptr;
}

bool RunJobFactory::stopRunningJobs(bool)
{
    rwServiceCancellation();
    // No job can be dispatched yet, so the registry of running jobs is empty.
    return true;
}
