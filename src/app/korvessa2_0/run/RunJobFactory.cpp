/*
 * Creates the process-wide run job factory and keeps its registry of running jobs and its
 * sort-waiter count, each under its own mutex. Each registry call first services a pending
 * cancellation of the calling thread, then holds the registry lock throughout. A job is registered
 * under both its run id and its job id. The run-id map stores a raw body pointer and the job-id
 * map stores a handle, and add and remove change both maps together. The job limit and the trace
 * flag come from the server configuration when one exists.
 */
#include "app/korvessa2_0/run/RunJobFactory.h"

#include <cassert>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/RunJobImp.h"
#include "platform/kit/RWCancellation.h"

namespace {

bool verbose()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_JOB_FACTORY);
}

int32_t maxConcurrentJobs()
{
    ServerConfig* config = ServerConfig::getInstance();
    // With no configuration instance, the limit is 100 concurrent jobs.
    return config ? config->getMaxConcurrentJobs() : 100;
}

} // namespace

RunJobFactory* RunJobFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
{
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout);
}

// The job limit is read from the configuration once, here, and never read again.
RunJobFactory::RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                             int32_t idleTimeout)
    : ExpiringHandleTable("Run Job Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, verbose()),
      maxJobs_(maxConcurrentJobs())
{ }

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
    // The count is read under the same lock as the updates, so it reflects every add and remove
    // that has finished.
    return sortWaiters_;
}

// ---- registry of running jobs

RunJob RunJobFactory::findRunningJob(const RunID& runId)
{
    // The cancellation check comes before the lock, so a cancelled caller never holds the registry
    // lock.
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(registryLock_);
    auto found = jobsByRunId_.find(runId);
    // The run-id map holds only a raw pointer, so a hit wraps it in a new handle. The body is
    // still alive here because the job-id map holds a handle on it, and the lock keeps that entry
    // in place.
    return found != jobsByRunId_.end() ? RunJob(found->second) : RunJob(std::string());
}

RunJob RunJobFactory::findRunningJobByJobId(int32_t jobId)
{
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(registryLock_);
    auto found = jobsByJobId_.find(jobId);
    return found != jobsByJobId_.end() ? found->second : RunJob(std::string());
}

bool RunJobFactory::addRunningJob(const RunID& runId, int32_t jobId, const RunJob& job)
{
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(registryLock_);
    // The checks run in this order, and the first one that fails decides the logged line; a
    // duplicate run id is reported even if the job id is taken too.
    if (jobsByRunId_.count(runId)) {
        // Only the run number is logged, not the group or compare-pair number.
        Logger::log(logger, Logger::Info, 0, "Job exists with the Run ID %d.", static_cast<int>(runId.getRunId()));
        return false;
    }
    if (jobsByJobId_.count(jobId)) {
        Logger::log(logger, Logger::Info, 0, "Job exists with the Job ID %d.", jobId);
        return false;
    }
    // The limit counts registered jobs: with the default of 100, the 101st add fails, and a limit
    // of 0 or less refuses every add.
    if (static_cast<int64_t>(jobsByJobId_.size()) >= maxJobs_) {
        Logger::log(logger, Logger::Info, 0, "Cannot add any more jobs to the running jobs list.");
        return false;
    }
    // Both keys were checked as free under this same lock, so both emplaces insert and the maps
    // stay the same size.
    jobsByRunId_.emplace(runId, &job.imp());
    jobsByJobId_.emplace(jobId, job);
    assert(jobsByRunId_.size() == jobsByJobId_.size());
    return true;
}

bool RunJobFactory::removeRunningJob(const RunID& runId, int32_t jobId)
{
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(registryLock_);
    auto byRunId = jobsByRunId_.find(runId);
    auto byJobId = jobsByJobId_.find(jobId);
    // Both keys must be found before either entry is erased, so a partial match leaves the maps
    // unchanged.
    if (byRunId == jobsByRunId_.end() || byJobId == jobsByJobId_.end())
        return false;
    jobsByRunId_.erase(byRunId);
    // This drops the registry's handle; the body lives on while any caller still holds a copy of
    // the job.
    jobsByJobId_.erase(byJobId);
    assert(jobsByRunId_.size() == jobsByJobId_.size());
    return true;
}
