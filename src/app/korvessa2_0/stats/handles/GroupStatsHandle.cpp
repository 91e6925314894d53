/*
 * Constructors that give a group handle a new plain group body or adopt an existing one.
 */
#include "app/korvessa2_0/stats/handles/GroupStatsHandle.h"

#include "app/korvessa2_0/stats/handles/GroupStatsHandleImp.h"

GroupStatsHandle::GroupStatsHandle(uint32_t jobRunId, uint32_t groupNum, const std::string& name)
    : PairCountStatsHandle(new GroupStatsHandleImp(jobRunId, groupNum, name))
{ }

GroupStatsHandle::GroupStatsHandle(GroupStatsHandleImp* body) : PairCountStatsHandle(body)
{ }
