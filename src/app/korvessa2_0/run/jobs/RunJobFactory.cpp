/*
 * Keeps the server's run jobs: an expiring handle table that hands out 64-bit handles to callers,
 * a registry of running jobs keyed both by run id and by job id, and the shared budget of
 * comparison threads and sort-memory waiters. The registry, the budget, the run-thread counter and
 * the unsaved-history notes are all guarded by lock_. Run threads are counted from
 * runThreadStarting to runThreadEnded; stopRunningJobs cancels and joins the registered run
 * threads and then waits for that count to reach zero. The job definitions and the sort engine
 * reach the instance through callbacks installed when it is created.
 */
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"

#include <cassert>
#include <cinttypes>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/compare/NSortWaiters.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/job/JobRunningCheck.h"
#include "app/korvessa2_0/run/jobs/RunJobImp.h"
#include "platform/kit/RWCancellation.h"

namespace {

bool verbose()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_JOB_FACTORY);
}

// A setting read once at construction; its default when no configuration exists.
int32_t setting(int32_t (ServerConfig::*get)() const, int32_t fallback)
{
    ServerConfig* config = ServerConfig::getInstance();
    return config ? (config->*get)() : fallback;
}

// The answer the job definitions get before a job is removed.
bool jobRunsNow(int32_t jobId)
{
    // True only when a job with this id is registered and marked running; without a factory no job
    // counts as running.
    RunJobFactory* factory = RunJobFactory::getInstance();
    return factory && factory->findRunningJobByJobId(jobId).isRunning();
}

// The engine's sort-memory waits, counted in the registry.
void sortWaiterAdded()
{
    // Calls made while no factory exists are dropped, so the count covers only waits seen while it
    // lives.
    if (RunJobFactory* factory = RunJobFactory::getInstance())
        factory->addSortWaiter();
}

void sortWaiterRemoved()
{
    if (RunJobFactory* factory = RunJobFactory::getInstance())
        factory->removeSortWaiter();
}

} // namespace

// The callbacks look up the instance through getInstance on each call, so installing them before
// create is harmless.
RunJobFactory* RunJobFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout, SecondsClock clock)
{
    setJobRunningCheck(&jobRunsNow);
    setSortWaiterCalls(&sortWaiterAdded, &sortWaiterRemoved);
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout, std::move(clock));
}

// The limits are read once, so later configuration changes do not reach this instance. Without a
// configuration: 100 jobs, 4 comparison threads, 100 sort waiters.
RunJobFactory::RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                             int32_t idleTimeout, SecondsClock clock)
    : ExpiringHandleTable("Run Job Factory", houseKeeper, tableSize, janitorInterval, idleTimeout, verbose(),
                          std::move(clock)),
      maxJobs_(setting(&ServerConfig::getMaxConcurrentJobs, 100)),
      maxThreads_(setting(&ServerConfig::getMaxConcurrentComparisonThreads, 4)),
      sortWaitingThreshold_(setting(&ServerConfig::getNsortWaitingThreshold, 100))
{ }

// ---- handle table

uint64_t RunJobFactory::newRunJob(const std::string& jobName)
{
    const bool trace = verbose();
    if (trace)
        Logger::log(logger, Logger::Info, 0, "RunJobFactory::newRunJob(). Entered");
    RunJob* job = new RunJob(jobName);
    uint64_t handle = 0;
    // When the table is full, insert throws HandleMgrNoMoreHandles; the job never reached the
    // table, so it is deleted here before the exception goes on to the caller.
    try {
        handle = insert(job);
    } catch (const HandleMgrNoMoreHandles&) {
        delete job;
        throw;
    }
    if (trace)
        Logger::log(logger, Logger::Info, 0,
                    "RunJobFactory::newRunJob(). Returning (0x%016" PRIx64 ", 0x%016" PRIxPTR ")", handle,
                    reinterpret_cast<uintptr_t>(job));
    return handle;
}

void RunJobFactory::deleteRunJob(uint64_t handle)
{
    if (verbose())
        Logger::log(logger, Logger::Info, 0, "RunJobFactory::deleteRunJob(0x%016" PRIx64 ")", handle);
    remove(handle);
}

RunJob RunJobFactory::keepRunJob(uint64_t handle)
{
    HandleObj* object = keep(handle);
    if (verbose())
        Logger::log(logger, Logger::Info, 0, "RunJobFactory::keepRunJob(0x%016" PRIx64 ")", handle);
    // The table holds nothing but run jobs.
    RunJob* job = dynamic_cast<RunJob*>(object);
    assert(job);
    // The caller gets a copy that shares the table's body.
    return job ? *job : RunJob(std::string());
}

void RunJobFactory::unKeepRunJob(uint64_t handle)
{
    unkeep(handle);
    if (verbose())
        Logger::log(logger, Logger::Info, 0, "RunJobFactory::unKeepStatsHandle(0x%016" PRIx64 ")", handle);
}

void RunJobFactory::dump()
{
    Logger::log(logger, Logger::Info, 0, "===============================================");
    Logger::log(logger, Logger::Info, 0, "Run Job Factory");
    HandleMgrJanitor::dump();
}

// ---- registry of running jobs

RunJob RunJobFactory::findRunningJob(const RunID& runId)
{
    // Lets a calling thread with a pending cancellation leave with RWCancellation before it waits
    // for the lock; the other registry calls do the same.
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(lock_);
    auto found = jobsByRunId_.find(runId);
    // jobsByRunId_ holds bare bodies, so a found one is wrapped in a new handle sharing it; a miss
    // gives a handle on a new run job with no name, whose isRunning is false.
    return found != jobsByRunId_.end() ? RunJob(found->second) : RunJob(std::string());
}

RunJob RunJobFactory::findRunningJobByJobId(int32_t jobId)
{
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(lock_);
    auto found = jobsByJobId_.find(jobId);
    // jobsByJobId_ holds handles, which keep the registered bodies alive while they stay
    // registered.
    return found != jobsByJobId_.end() ? found->second : RunJob(std::string());
}

bool RunJobFactory::addRunningJob(const RunID& runId, int32_t jobId, const RunJob& job)
{
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(lock_);
    // A run id or a job id already registered is refused, so one job has at most one registered
    // run.
    if (jobsByRunId_.count(runId)) {
        Logger::log(logger, Logger::Info, 0, "Job exists with the Run ID %d.", static_cast<int>(runId.getRunId()));
        return false;
    }
    if (jobsByJobId_.count(jobId)) {
        Logger::log(logger, Logger::Info, 0, "Job exists with the Job ID %d.", jobId);
        return false;
    }
    // With maxJobs_ at 100 and 100 jobs registered, the 101st is refused.
    if (static_cast<int64_t>(jobsByJobId_.size()) >= maxJobs_) {
        Logger::log(logger, Logger::Info, 0, "Cannot add any more jobs to the running jobs list.");
        return false;
    }
    // Both maps gain an entry together here and lose one together in removeRunningJob, so their
    // sizes stay equal.
    jobsByRunId_.emplace(runId, &job.imp());
    jobsByJobId_.emplace(jobId, job);
    assert(jobsByRunId_.size() == jobsByJobId_.size());
    return true;
}

bool RunJobFactory::removeRunningJob(const RunID& runId, int32_t jobId)
{
    rwServiceCancellation();
    RWMutexLock::LockGuard guard(lock_);
    auto byRunId = jobsByRunId_.find(runId);
    auto byJobId = jobsByJobId_.find(jobId);
    // Nothing is erased unless both keys are registered.
    if (byRunId == jobsByRunId_.end() || byJobId == jobsByJobId_.end())
        return false;
    jobsByRunId_.erase(byRunId);
    jobsByJobId_.erase(byJobId);
    assert(jobsByRunId_.size() == jobsByJobId_.size());
    return true;
}

bool RunJobFactory::stopRunningJobs(bool cancel)
{
    bool result = true;
    // Run ids whose thread has been joined: a job left registered after its
    // thread ended (its unbooking failed) is not waited for again.
    std::set<RunID> joined;
    // stopping_ is set under lock_ and waiters are woken, so a history retry waiting in
    // waitBeforeHistoryRetry gives up at once.
    RWMutexLock::LockGuard guard(lock_);
    stopping_ = true;
    stopBegun_.signalAll();
    for (;;) {
        RunJobImp* next = nullptr;
        RunID key(0, 0, 0);
        bool starting = false;
        // Picks the first registered, not yet joined job whose run thread handle is stored; jobs
        // without one are only noted as starting.
        for (const auto& entry : jobsByRunId_) {
            if (joined.count(entry.first))
                continue;
            if (entry.second->getRunThread().isValid()) {
                next = entry.second;
                key = entry.first;
                break;
            }
            starting = true;
        }
        if (!next && starting) {
            // Dispatch registers a job before it stores the run thread's
            // handle; it stores it, or unregisters the job, in a moment.
            RWMutexLock::UnlockGuard unlocked(lock_);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // No job is left to join and none is starting.
        if (!next)
            break;
        // A handle of its own keeps the body alive after the run thread unregisters the job and
        // deletes its handle.
        RunJob job(next);
        // Marked before the join, so a job still registered after its thread ended is skipped on
        // the next pass.
        joined.insert(key);
        // The run thread takes this lock to unregister itself: never held
        // while cancelling or joining.
        RWMutexLock::UnlockGuard unlocked(lock_);
        // Any cancel that answers false makes the whole stop answer false, but the join still
        // happens.
        if (cancel && !job.cancel(key))
            result = false;
        job.getRunThread().join();
    }
    // Catches run threads the loop never joined, such as one that had already unregistered itself
    // but was still finishing; each ends with runThreadEnded, which signals here.
    while (runThreads_ > 0)
        runThreadsChanged_.wait();
    // Cleared once all run threads are gone, so history retries after this stop wait normally
    // again.
    stopping_ = false;
    return result;
}

// Waits up to ms unless a stop has begun; the answer is false once a stop has begun, before the
// call or during the wait, and saveHistory then stops retrying.
bool RunJobFactory::waitBeforeHistoryRetry(unsigned long ms)
{
    RWMutexLock::LockGuard guard(lock_);
    if (!stopping_)
        stopBegun_.wait(ms);
    return !stopping_;
}

void RunJobFactory::noteUnsavedHistory(uint32_t runId, const std::string& reason)
{
    RWMutexLock::LockGuard guard(lock_);
    // A second note for the same run id replaces the reason.
    unsavedHistories_[runId] = reason;
}

bool RunJobFactory::findUnsavedHistory(uint32_t runId, std::string& reason) const
{
    RWMutexLock::LockGuard guard(lock_);
    const auto found = unsavedHistories_.find(runId);
    if (found == unsavedHistories_.end())
        return false;
    reason = found->second;
    return true;
}

void RunJobFactory::runThreadStarting()
{
    RWMutexLock::LockGuard guard(lock_);
    // Dispatch counts the thread before making it, so a stop that starts meanwhile still waits for
    // it.
    ++runThreads_;
}

void RunJobFactory::runThreadEnded()
{
    RWMutexLock::LockGuard guard(lock_);
    --runThreads_;
    assert(runThreads_ >= 0);
    runThreadsChanged_.signalAll();
}

// ---- thread budget and sort waiters

bool RunJobFactory::reserveRun(int32_t threads)
{
    RWMutexLock::LockGuard guard(lock_);
    // With maxThreads_ at 4 and 3 in use, asking for 2 gives 5 and is refused, asking for 1 gives
    // 4 and is granted; while sortWaiters_ exceeds its threshold, nothing is granted.
    if (threadsInUse_ + threads > maxThreads_ || sortWaiters_ > sortWaitingThreshold_)
        return false;
    threadsInUse_ += threads;
    return true;
}

void RunJobFactory::releaseRun(int32_t threads)
{
    RWMutexLock::LockGuard guard(lock_);
    // A release larger than what is in use leaves 0, not a negative count.
    threadsInUse_ -= threads;
    if (threadsInUse_ < 0)
        threadsInUse_ = 0;
    assert(threadsInUse_ >= 0);
}

int32_t RunJobFactory::getThreadsInUse() const
{
    RWMutexLock::LockGuard guard(lock_);
    return threadsInUse_;
}

void RunJobFactory::addSortWaiter()
{
    RWMutexLock::LockGuard guard(lock_);
    // Raised and lowered by the sort engine's callbacks; reserveRun compares it with
    // sortWaitingThreshold_.
    ++sortWaiters_;
}

void RunJobFactory::removeSortWaiter()
{
    RWMutexLock::LockGuard guard(lock_);
    --sortWaiters_;
}

int32_t RunJobFactory::getSortWaiters() const
{
    RWMutexLock::LockGuard guard(lock_);
    return sortWaiters_;
}
