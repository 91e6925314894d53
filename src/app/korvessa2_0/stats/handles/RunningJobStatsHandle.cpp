/*
 * Builds a job handle whose body has its own critical section.
 */
#include "app/korvessa2_0/stats/handles/RunningJobStatsHandle.h"

#include "app/korvessa2_0/stats/handles/RunningStatsHandleImp.h"

RunningJobStatsHandle::RunningJobStatsHandle(uint32_t jobRunId, const std::string& name)
    : JobStatsHandle(new RunningJobStatsHandleImp(jobRunId, name))
{ }
