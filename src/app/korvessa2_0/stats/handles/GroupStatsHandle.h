#pragma once
// Live statistics of a group run (see StatsHandle); this class makes a plain
// body, RunningGroupStatsHandle the running one.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/PairCountStatsHandle.h"

class GroupStatsHandleImp;

class GroupStatsHandle : public PairCountStatsHandle {
public:
    GroupStatsHandle() = default;
    GroupStatsHandle(uint32_t jobRunId, uint32_t groupNum, const std::string& name);
    explicit GroupStatsHandle(GroupStatsHandleImp* body);
    // Shares the other handle's body, which must be a group body.
    explicit GroupStatsHandle(const StatsHandle& other) : PairCountStatsHandle(other) { }
};
