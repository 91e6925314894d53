#pragma once
// Live statistics of a group run while it runs: a body with its own critical
// section, which every update, StatsHandleLock and the statistics manager
// take.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/GroupStatsHandle.h"

class RunningGroupStatsHandle : public GroupStatsHandle {
public:
    RunningGroupStatsHandle() = default;
    RunningGroupStatsHandle(uint32_t jobRunId, uint32_t groupNum, const std::string& name);
    // Shares the other handle's body.
    explicit RunningGroupStatsHandle(const StatsHandle& other) : GroupStatsHandle(other) { }
};
