#pragma once
// The counters of one compare pair. "OOS" is out of sync; "COOS" is the
// confirm step, which re-checks the rows the initial compare found out of
// sync. Deletes, inserts and updates are target-only, source-only and
// changed rows.

#include <cstdint>

#include "app/korvessa2_0/stats/handles/StatsCounter.h"
#include "app/korvessa2_0/stats/handles/StatsCounters.h"

struct ComparePairStatsCounters : StatsCounters {
    // Phase bits.
    enum Phase : uint32_t {
        phaseInitializing = 1,
        phaseInitialCompare = 2,
        phaseConfirm = 4,
        phaseFinished = 8,
        phaseSorting = 16,
    };
    static constexpr uint32_t kWorkPhases = phaseInitialCompare | phaseConfirm | phaseSorting;

    StatsCounter<uint64_t> comparisonsExecuted; //  1
    StatsCounter<uint64_t> rowsOOS; //  2 (the final count once the pair ends)
    StatsCounter<uint64_t> rowsFromSource; //  3 row-hash stream reader
    StatsCounter<uint64_t> rowsFromTarget; //  4
    StatsCounter<uint64_t> rowsIntoSourceSort; //  5 sort feeder
    StatsCounter<uint64_t> rowsIntoTargetSort; //  6
    StatsCounter<uint64_t> bytesFromSource; //  7
    StatsCounter<uint64_t> bytesFromTarget; //  8
    StatsCounter<uint64_t> bytesIntoSourceSort; //  9
    StatsCounter<uint64_t> bytesIntoTargetSort; // 10
    StatsCounter<uint64_t> deletesOOSBeforeCOOS; // 11 initial compare
    StatsCounter<uint64_t> insertsOOSBeforeCOOS; // 12
    StatsCounter<uint64_t> updatesOOSBeforeCOOS; // 13
    StatsCounter<uint64_t> deletesOOSBeforeCOOSBytes; // 14
    StatsCounter<uint64_t> insertsOOSBeforeCOOSBytes; // 15
    StatsCounter<uint64_t> updatesOOSBeforeCOOSBytes; // 16
    StatsCounter<uint64_t> insertsOOS; // 17 still out of sync after the confirm step
    StatsCounter<uint64_t> deletesOOS; // 18
    StatsCounter<uint64_t> updatesOOS; // 19
    StatsCounter<uint64_t> insertsOOSBytes; // 20
    StatsCounter<uint64_t> deletesOOSBytes; // 21
    StatsCounter<uint64_t> updatesOOSBytes; // 22
    StatsCounter<uint64_t> deletesInSyncAfterInFlight; // 23
    StatsCounter<uint64_t> insertsInSyncAfterInFlight; // 24
    StatsCounter<uint64_t> updatesInSyncAfterInFlight; // 25
    StatsCounter<uint64_t> deletesInSyncAfterInFlightBytes; // 26
    StatsCounter<uint64_t> insertsInSyncAfterInFlightBytes; // 27
    StatsCounter<uint64_t> updatesInSyncAfterInFlightBytes; // 28
    StatsCounter<uint64_t> deletesStillChanging; // 29
    StatsCounter<uint64_t> insertsStillChanging; // 30
    StatsCounter<uint64_t> updatesStillChanging; // 31
    StatsCounter<uint64_t> deletesStillChangingBytes; // 32
    StatsCounter<uint64_t> insertsStillChangingBytes; // 33
    StatsCounter<uint64_t> updatesStillChangingBytes; // 34
    StatsCounter<uint64_t> inSyncBeforeCOOS; // 35
    StatsCounter<uint64_t> inSyncBeforeCOOSBytes; // 36
    StatsCounter<int32_t> errors; // 37
    StatsCounter<bool> cancelled; // 38
    StatsCounter<int32_t> id; // 39 repository id of the compare pair
    StatsCounter<uint32_t> phaseBits{phaseInitializing}; // 40
};
