#pragma once
// What the job body and the group body share: the counts of their compare
// pairs, which change once when a pair starts and once when it ends.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/JobStatsCounters.h"
#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"

class PairCountStatsHandleImp : public StatsHandleImp {
public:
    JobStatsCounters* stats() override { return &counters_; }
    const JobStatsCounters* stats() const override { return &counters_; }
    // Some pairs are not yet counted as ended.
    bool isIncomplete() const override { return counters_.ended() < counters_.total; }

    // A scheduled item becomes running; one pair moves from pending to
    // running. Always true.
    bool comparePairStarted();
    // One running pair is counted as ended, by the first of: cancelled,
    // errors, out-of-sync rows, in sync. When every pair is counted the item
    // gets its stop time and a running item finishes. Always true.
    bool comparePairDone(int32_t errors, uint64_t rowsOOS, bool cancelled);
    // Cancels the item unless it finished; returns the state before the call.
    int32_t cancel();

protected:
    PairCountStatsHandleImp(uint32_t jobRunId, const std::string& name, int32_t kind, uint32_t groupNum)
        : StatsHandleImp(jobRunId, name, kind, groupNum, 0)
    { }
    void copyInto(PairCountStatsHandleImp& copy) const;

private:
    JobStatsCounters counters_;
};
