#pragma once
// Live statistics of one compare pair (see StatsHandle); this class makes a
// plain body, RunningComparePairStatsHandle the running one.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/engine/counts/COOSStatsDelta.h"
#include "app/korvessa2_0/engine/counts/InitialCompareDelta.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "app/korvessa2_0/stats/handles/StatsHandle.h"

class ComparePairStatsHandleImp;

class ComparePairStatsHandle : public StatsHandle {
public:
    ComparePairStatsHandle() = default;
    ComparePairStatsHandle(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& name);
    explicit ComparePairStatsHandle(ComparePairStatsHandleImp* body);
    // Shares the other handle's body, which must be a compare-pair body.
    explicit ComparePairStatsHandle(const StatsHandle& other) : StatsHandle(other) { }

    ComparePairStatsCounters* stats() override;
    const ComparePairStatsCounters* stats() const override;

    // Take and give back the item's lock (as StatsHandleLock does).
    void acquire();
    void release();

    // A phase starts: 2 initial compare, 16 sorting, 4 confirm step. The
    // first makes the pair running. Always true.
    bool startPhase(int32_t bits);
    // Adds one batch of counts; no stamp is taken. Always true.
    bool addInitialCompareCounts(const InitialCompareDelta& delta);
    bool addConfirmCounts(const COOSStatsDelta& delta);
    // Ends the phases in `bits` (errors add to the pair's error count); true
    // when this call finished the pair: the caller then stores the final
    // out-of-sync count and counts the pair on its job and group.
    bool done(int32_t errors, bool cancelled, int32_t bits);
    // Cancels a scheduled pair; returns the state before the call. A running
    // pair ends through done with `cancelled`.
    int32_t cancel();

private:
    ComparePairStatsHandleImp& pairImp() const;
};
