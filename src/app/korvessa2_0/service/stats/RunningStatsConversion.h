#pragma once
// One live statistics snapshot as the wire's running-statistics item. The
// mappings from phase bits, item state and outcome counters to the wire's
// phase, run status and compare status are tables (RunningStatsConversion.cpp),
// so each can be read and tested as a whole.

#include <cstdint>

#include <stdsoap2.h>

#include "app/korvessa2_0/stats/handles/StatsHandle.h"

struct qv__RunningStats;

// The wire's comparison phase of a compare pair's phase bits: one phase, the
// initial compare and confirm step together, the finished bit, or sorting
// (alone or beside the compare phases); any other mix is 0 (unknown).
int32_t comparisonPhaseOf(uint32_t phaseBits);

// The wire's run status of an item's state; a cancelled item that has not
// wound down yet is still cancelling.
int32_t runStatusOf(int32_t state, bool incomplete);

// The facts the compare status is decided on.
struct CompareStatusFacts {
    bool comparePair; // a pair; otherwise a job or group
    int32_t state;
    bool incomplete;
    bool cancelMark; // pairs: the cancel mark of a running pair
    bool withErrors; // pairs: error count; jobs and groups: pairs with errors
    bool withOOS; // pairs: rows out of sync; jobs and groups: pairs with them
};
int32_t compareStatusOf(const CompareStatusFacts& facts);

// Fills `to` (default-initialised first) from a snapshot; strings, times and
// attribute values are allocated in the call's memory.
void toSoapRunningStats(struct soap* soap, const StatsHandle& snapshot, qv__RunningStats& to);
