#pragma once
// What the job and group handles share: their compare-pair counts and the
// three updates run execution makes to them.

#include <cstdint>

#include "app/korvessa2_0/stats/handles/JobStatsCounters.h"
#include "app/korvessa2_0/stats/handles/StatsHandle.h"

class PairCountStatsHandleImp;

class PairCountStatsHandle : public StatsHandle {
public:
    JobStatsCounters* stats() override;
    const JobStatsCounters* stats() const override;

    // Take and give back the item's lock (as StatsHandleLock does).
    void acquire();
    void release();

    // Once when a compare pair of the job (group) starts; always true.
    bool comparePairStarted();
    // Once when a compare pair of the job (group) ends; always true.
    bool comparePairDone(int32_t errors, uint64_t rowsOOS, bool cancelled);
    // The state before the call; a previous state of 1 or 3 means the
    // cancellation took effect. A finished item is left alone.
    int32_t cancel();

protected:
    PairCountStatsHandle() = default;
    explicit PairCountStatsHandle(PairCountStatsHandleImp* body);
    explicit PairCountStatsHandle(const StatsHandle& other) : StatsHandle(other) { }

private:
    PairCountStatsHandleImp& pairCountImp() const;
};
