#pragma once
// The live statistics body of one compare pair, run id (job run id, group,
// pair): its phases and its row and byte counts.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/engine/counts/COOSStatsDelta.h"
#include "app/korvessa2_0/engine/counts/InitialCompareDelta.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"

class ComparePairStatsHandleImp : public StatsHandleImp {
public:
    ComparePairStatsHandleImp(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& name)
        : StatsHandleImp(jobRunId, name, kindComparePair, groupNum, comparePairNum)
    { }

    ComparePairStatsCounters* stats() override { return &counters_; }
    const ComparePairStatsCounters* stats() const override { return &counters_; }
    // The pair has not finished.
    bool isIncomplete() const override { return (counters_.phaseBits & ComparePairStatsCounters::phaseFinished) == 0; }
    ComparePairStatsHandleImp* snapshot() const override;

    // The first phase to start ends the initializing phase and makes the pair
    // running (whatever its state was); the bits are added unless the pair
    // finished or was cancelled. Always true.
    bool startPhase(int32_t bits);
    // Counter updates: one short critical section, no stamp. Always true.
    bool addInitialCompareCounts(const InitialCompareDelta& delta);
    bool addConfirmCounts(const COOSStatsDelta& delta);
    // Ends the phases in `bits`; true when this call finished the pair. A
    // pair that never started a phase finishes at once; bits that are not set
    // change nothing.
    bool done(int32_t errors, bool cancelled, int32_t bits);
    // Cancels a scheduled pair; returns the state before the call.
    int32_t cancel();

private:
    ComparePairStatsCounters counters_;
};
