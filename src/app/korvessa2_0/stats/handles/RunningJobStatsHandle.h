#pragma once
// Live statistics of a job run while it runs: a body with its own critical
// section, which every update, StatsHandleLock and the statistics manager
// take.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/JobStatsHandle.h"

class RunningJobStatsHandle : public JobStatsHandle {
public:
    RunningJobStatsHandle() = default;
    RunningJobStatsHandle(uint32_t jobRunId, const std::string& name);
    // Shares the other handle's body.
    explicit RunningJobStatsHandle(const StatsHandle& other) : JobStatsHandle(other) { }
};
