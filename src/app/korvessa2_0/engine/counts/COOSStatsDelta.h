#pragma once
// The counts the confirm step gathers between two pushes to the compare pair's
// running statistics (ComparePairStatsHandle::addConfirmCounts), by the
// status a re-checked row ended with and by its operation.

#include <cstdint>

struct COOSStatsDelta {
    // Now in sync.
    uint64_t nowInSyncUpdates = 0;
    uint64_t nowInSyncInserts = 0;
    uint64_t nowInSyncDeletes = 0;
    uint64_t nowInSyncUpdateBytes = 0;
    uint64_t nowInSyncInsertBytes = 0;
    uint64_t nowInSyncDeleteBytes = 0;
    // Persistently out of sync, or duplicate.
    uint64_t persistentUpdates = 0;
    uint64_t persistentInserts = 0;
    uint64_t persistentDeletes = 0;
    uint64_t persistentUpdateBytes = 0;
    uint64_t persistentInsertBytes = 0;
    uint64_t persistentDeleteBytes = 0;
    // Still in flight (changing).
    uint64_t inFlightUpdates = 0;
    uint64_t inFlightInserts = 0;
    uint64_t inFlightDeletes = 0;
    uint64_t inFlightUpdateBytes = 0;
    uint64_t inFlightInsertBytes = 0;
    uint64_t inFlightDeleteBytes = 0;

    void clear() { *this = COOSStatsDelta(); }
};
