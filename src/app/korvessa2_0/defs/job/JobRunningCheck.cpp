/*
 * Holds one process-wide function pointer, swapped atomically; with none installed, isJobRunning
 * answers false for every id.
 */
#include "app/korvessa2_0/defs/job/JobRunningCheck.h"

#include <atomic>

namespace {

std::atomic<JobRunningCheck> installed{nullptr};

} // namespace

void setJobRunningCheck(JobRunningCheck check)
{
    installed.store(check);
}

bool isJobRunning(int32_t jobId)
{
    const JobRunningCheck check = installed.load();
    return check != nullptr && check(jobId);
}
