#pragma once
// The counters of a job or a group: its compare pairs, by where they are.
// A job counts the pairs of the whole job, a group those of the group.

#include <cstdint>

#include "app/korvessa2_0/stats/handles/StatsCounter.h"
#include "app/korvessa2_0/stats/handles/StatsCounters.h"

struct JobStatsCounters : StatsCounters {
    StatsCounter<int32_t> total; // pairs in the job or group (set before the run)
    StatsCounter<int32_t> pending; // not yet started (set equal to total)
    StatsCounter<int32_t> running; // started, not yet done
    StatsCounter<int32_t> withErrors; // ended with errors
    StatsCounter<int32_t> withOOS; // ended with out-of-sync rows
    StatsCounter<int32_t> withNoOOS; // ended in sync
    StatsCounter<int32_t> cancelled; // ended cancelled
    StatsCounter<int32_t> executed; // started so far
    StatsCounter<int32_t> id; // repository id of the job or group

    // How many pairs have been counted as ended.
    int32_t ended() const { return withErrors + withOOS + withNoOOS + cancelled; }
};
