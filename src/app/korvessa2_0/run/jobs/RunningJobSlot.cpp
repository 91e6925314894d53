/*
 * Books one run in the process-wide run-job factory: registerRun first reserves the plan's
 * comparison threads, then registers the job under its run id and job id, and undoes the
 * reservation when registration is refused; unregisterRun gives both back.
 */
#include "app/korvessa2_0/run/jobs/RunningJobSlot.h"

#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/run/plan/Work.h"

RunningJobSlot::RunningJobSlot() : factory_(RunJobFactory::getInstance()), runId_(0, 0, 0)
{ }

int32_t RunningJobSlot::threadsOf(const Work& plan)
{
    const int32_t threads = plan.getSessionParams().getMaxParallelCompares();
    return threads < 1 ? 1 : threads;
}

bool RunningJobSlot::registerRun(const Work& plan, const RunJob& job)
{
    if (!factory_)
        return false;
    const int32_t threads = threadsOf(plan);
    if (!factory_->reserveRun(threads))
        return false;
    bookedThreads_ = threads;
    const int32_t jobId = plan.getJob().getId();
    const RunID runId = plan.getRunId();
    // A refused registration (duplicate run id or job id, or a full registry) returns the threads
    // just reserved, so the budget stays as it was.
    if (!factory_->addRunningJob(runId, jobId, job)) {
        factory_->releaseRun(threads);
        bookedThreads_ = 0;
        return false;
    }
    runId_ = runId;
    jobId_ = jobId;
    return true;
}

void RunningJobSlot::unregisterRun()
{
    // bookedThreads_ drops to 0 after the first call, so a second unregister does nothing.
    if (bookedThreads_ <= 0 || !factory_)
        return;
    factory_->releaseRun(bookedThreads_);
    factory_->removeRunningJob(runId_, jobId_);
    bookedThreads_ = 0;
}
