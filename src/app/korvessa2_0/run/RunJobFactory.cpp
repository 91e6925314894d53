#include "app/korvessa2_0/run/RunJobFactory.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "platform/kit/RWCancellation.h"

namespace {

bool verbose()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_JOB_FACTORY);
}

} // namespace

RunJobFactory* RunJobFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
{
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout);
}

RunJobFactory::RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                             int32_t idleTimeout)
    : ExpiringHandleTable("Run Job Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, verbose())
{
}

bool RunJobFactory::stopRunningJobs(bool)
{
    rwServiceCancellation();
    // No job can be dispatched yet, so the registry of running jobs is empty.
    return true;
}

void RunJobFactory::addSortWaiter()
{
    RWMutexLock::LockGuard guard(sortWaitersLock_);
    ++sortWaiters_;
}

void RunJobFactory::removeSortWaiter()
{
    RWMutexLock::LockGuard guard(sortWaitersLock_);
    --sortWaiters_;
}

int32_t RunJobFactory::getSortWaiters() const
{
    RWMutexLock::LockGuard guard(sortWaitersLock_);
    return sortWaiters_;
}
