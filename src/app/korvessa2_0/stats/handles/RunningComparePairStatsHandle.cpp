/*
 * Builds a compare-pair handle whose body has its own critical section, so the inherited updates
 * and StatsHandleLock really lock it.
 */
#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"

#include "app/korvessa2_0/stats/handles/RunningStatsHandleImp.h"

RunningComparePairStatsHandle::RunningComparePairStatsHandle(uint32_t jobRunId, uint32_t groupNum,
                                                             uint32_t comparePairNum, const std::string& name)
    : ComparePairStatsHandle(new RunningComparePairStatsHandleImp(jobRunId, groupNum, comparePairNum, name))
{ }
