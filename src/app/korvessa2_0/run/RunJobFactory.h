#pragma once
#include <cstdint>
#include <map>

#include "app/korvessa2_0/core/handles/ExpiringHandleTable.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/RunJob.h"
#include "platform/kit/RWMutexLock.h"

// The process-wide owner of run jobs: their handle table (with idle expiry on
// the housekeeper), the registry of running jobs and the thread budget. This
// part holds what start-up and shutdown use; the jobs themselves come with the
// run machinery.
class RunJobFactory : public ExpiringHandleTable, public ProcessWide<RunJobFactory> {
    friend class ProcessWide<RunJobFactory>;

public:
    static RunJobFactory* instance(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                   int32_t idleTimeout);

    // Ends every running job (cancelling them when asked) and returns when none
    // runs any more; false when a cancellation was refused.
    bool stopRunningJobs(bool cancel);

    // Work items of all runs that wait to retry a sort-memory reservation:
    // each counts once while it waits. Admission of new runs reads the count.
    void addSortWaiter();
    void removeSortWaiter();
    int32_t getSortWaiters() const;

    // ---- registry of running jobs
    // Each operation is a cancellation point of the calling thread and then
    // holds the factory lock for its whole body.

    // The running job of the run id (its job run, (r, 0, 0)) or of the job
    // definition's id, sharing the registered body; when none is registered,
    // a new run job with an empty name that is not running.
    RunJob findRunningJob(const RunID& runId);
    RunJob findRunningJobByJobId(int32_t jobId);
    // Registers the job under both keys. False, with an information line and
    // nothing changed, when the run id or the job id is registered already or
    // the registry holds server.max_concurrent_jobs jobs.
    bool addRunningJob(const RunID& runId, int32_t jobId, const RunJob& job);
    // Removes the job registered under both keys; false, changing nothing,
    // unless both are present.
    bool removeRunningJob(const RunID& runId, int32_t jobId);

private:
    RunJobFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval, int32_t idleTimeout);

    // The sort-waiter count and its lock.
    mutable RWMutexLock sortWaitersLock_;
    int32_t sortWaiters_ = 0;

    // ---- registry of running jobs
    int32_t maxJobs_;
    // Guards both maps. Invariant: a job is in both maps or in neither, so
    // the job-id map's reference keeps alive the body the run-id map points at.
    RWMutexLock registryLock_;
    std::map<RunID, RunJobImp*> jobsByRunId_;
    std::map<int32_t, RunJob> jobsByJobId_;
};
