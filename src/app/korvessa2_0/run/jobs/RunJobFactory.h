#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"

// The process-wide owner of run jobs, three things under one object:
// - the handle table of prepared run jobs ("Run Job Factory"), whose idle
//   entries the housekeeper expires;
// - the registry of running jobs by run id and by job id, which keeps a job
//   from running twice and is what cancellation, the running test, the thread
//   listing and shutdown look up;
// - the server-wide budget of comparison threads and the count of work items
//   waiting to retry a sort-memory reservation, both tested when a run is
//   booked.
//
// Life of a run job as the web service drives it:
//   uint64_t handle = factory->newRunJob("nightly");      // kept
//   factory->keepRunJob(handle).prepare(); factory->unKeepRunJob(handle);
//   ...
//   RunJob job = factory->keepRunJob(handle);
//   if (!factory->findRunningJobByJobId(jobId).isRunning()) job.dispatch();
//   factory->deleteRunJob(handle);   // from here the registry holds the job
class RunJobFactory : public ExpiringHandleTable, public ProcessWide<RunJobFactory> {
    friend class ProcessWide<RunJobFactory>;

public:
    // The first call makes the factory (reading server.max_concurrent_jobs,
    // server.max_concurrent_comparison_threads and
    // server.nsort_waiting_threshold once); later calls return it and ignore
    // their arguments. `clock` gives the handle table's seconds (tests pass
    // their own).
    static RunJobFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                   int32_t idleTimeout, SecondsClock clock = systemSeconds);

    // ---- handle table
    // A new run job of the named job, entered kept; a full table throws
    // HandleMgrNoMoreHandles and leaves nothing behind.
    uint64_t newRunJob(const std::string& jobName);
    // Removes the run job from the table (its body lives on in other copies).
    void deleteRunJob(uint64_t handle);
    // The run job of the handle, kept so the janitor spares it; throws
    // HandleMgrJanitorBadHandle for an unknown or expired handle.
    RunJob keepRunJob(uint64_t handle);
    // Lets it become idle; its idle time starts now.
    void unKeepRunJob(uint64_t handle);
    // Information lines "====...", "Run Job Factory", then every run job's dump.
    void dump();

    // ---- registry of running jobs
    // Each operation is a cancellation point of the calling thread and then
    // holds the factory lock for its whole body.

    // The running job of the run id (its job run, (r, 0, 0)) or of the job
    // definition's id, sharing the registered body; when none is registered,
    // a new run job with an empty name that is not running and whose plan's
    // run id is (0, 0, 0).
    RunJob findRunningJob(const RunID& runId);
    RunJob findRunningJobByJobId(int32_t jobId);
    // Registers the job under both keys. False, with an information line and
    // nothing changed, when the run id or the job id is registered already or
    // the registry holds server.max_concurrent_jobs jobs.
    bool addRunningJob(const RunID& runId, int32_t jobId, const RunJob& job);
    // Removes the job registered under both keys; false, changing nothing,
    // unless both are present.
    bool removeRunningJob(const RunID& runId, int32_t jobId);
    // Ends every running job that has a run thread, one at a time in run-id
    // order: cancels it at job level when asked, then joins its run thread
    // (without a time limit). Returns once none is left; false when a
    // cancellation answered false.
    bool stopRunningJobs(bool cancel);
    // Run threads count from just before their start to the last statement
    // of their body, after the job's last references have gone (the run's
    // statistics are given back to the statistics manager then). A stop
    // waits in stopRunningJobs until none is left, also for a run that ended
    // and left the registry just before: the singletons the server deletes
    // after the stop outlive every run thread.
    void runThreadStarting();
    void runThreadEnded();
    // A run whose history met a busy repository waits here before it tries
    // again: up to `ms`, less when a stop begins. False once a stop has begun
    // (stopRunningJobs, until it returns): the history is then left to the
    // next start, which finds the run's trace.
    bool waitBeforeHistoryRetry(unsigned long ms);
    // Runs whose history could not be written, with the reason in one line,
    // for the finished-run operations to answer with it; kept until the
    // process ends (the next start finds each such run's trace).
    void noteUnsavedHistory(uint32_t runId, const std::string& reason);
    bool findUnsavedHistory(uint32_t runId, std::string& reason) const;

    // ---- thread budget and sort waiters
    // Books `threads` comparison threads: refused, changing nothing, when the
    // threads in use would exceed server.max_concurrent_comparison_threads or
    // more work items than server.nsort_waiting_threshold wait for sort memory.
    bool reserveRun(int32_t threads);
    // Gives booked threads back; the count never goes below 0.
    void releaseRun(int32_t threads);
    int32_t getThreadsInUse() const;
    // Work items of all runs that wait to retry a sort-memory reservation:
    // each counts once while it waits.
    void addSortWaiter();
    void removeSortWaiter();
    int32_t getSortWaiters() const;

private:
    RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval, int32_t idleTimeout,
                  SecondsClock clock);

    const int32_t maxJobs_;
    const int32_t maxThreads_;
    const int32_t sortWaitingThreshold_;

    // Guards both maps and the two counters. Invariants: a job is in both maps
    // or in neither, so the job-id map's reference keeps alive the body the
    // run-id map points at; threads in use never goes below 0.
    mutable RWMutexLock lock_;
    std::map<RunID, RunJobImp*> jobsByRunId_;
    std::map<int32_t, RunJob> jobsByJobId_;
    int32_t threadsInUse_ = 0;
    int32_t sortWaiters_ = 0;
    int32_t runThreads_ = 0;
    RWCondition runThreadsChanged_{lock_};
    // Set while stopRunningJobs runs; signalled as it begins.
    bool stopping_ = false;
    RWCondition stopBegun_{lock_};
    std::map<uint32_t, std::string> unsavedHistories_;
};
