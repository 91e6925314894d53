#pragma once
// The counts the initial compare gathers between two pushes to the compare
// pair's running statistics (ComparePairStatsHandle::addInitialCompareCounts).

#include <cstdint>

struct InitialCompareDelta {
    uint64_t updates = 0;
    uint64_t inserts = 0;
    uint64_t deletes = 0;
    uint64_t updateBytes = 0;
    uint64_t insertBytes = 0;
    uint64_t deleteBytes = 0;
    uint64_t matches = 0;
    uint64_t matchBytes = 0;

    void clear() { *this = InitialCompareDelta(); }
};
