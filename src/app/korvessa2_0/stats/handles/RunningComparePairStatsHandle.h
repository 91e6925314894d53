#pragma once
// Live statistics of one compare pair while it runs: a body with its own critical
// section, which every update, StatsHandleLock and the statistics manager
// take.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/ComparePairStatsHandle.h"

class RunningComparePairStatsHandle : public ComparePairStatsHandle {
public:
    RunningComparePairStatsHandle() = default;
    RunningComparePairStatsHandle(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum,
                                  const std::string& name);
    // Shares the other handle's body.
    explicit RunningComparePairStatsHandle(const StatsHandle& other) : ComparePairStatsHandle(other) { }
};
