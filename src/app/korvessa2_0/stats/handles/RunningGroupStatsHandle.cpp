/*
 * Builds a group handle whose body has its own critical section.
 */
#include "app/korvessa2_0/stats/handles/RunningGroupStatsHandle.h"

#include "app/korvessa2_0/stats/handles/RunningStatsHandleImp.h"

RunningGroupStatsHandle::RunningGroupStatsHandle(uint32_t jobRunId, uint32_t groupNum, const std::string& name)
    : GroupStatsHandle(new RunningGroupStatsHandleImp(jobRunId, groupNum, name))
{ }
