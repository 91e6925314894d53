#pragma once
// Live statistics of a job run (see StatsHandle); this class makes a plain
// body, RunningJobStatsHandle the running one.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/PairCountStatsHandle.h"

class JobStatsHandleImp;

class JobStatsHandle : public PairCountStatsHandle {
public:
    JobStatsHandle() = default;
    JobStatsHandle(uint32_t jobRunId, const std::string& name);
    explicit JobStatsHandle(JobStatsHandleImp* body);
    // Shares the other handle's body, which must be a job body.
    explicit JobStatsHandle(const StatsHandle& other) : PairCountStatsHandle(other) { }
};
