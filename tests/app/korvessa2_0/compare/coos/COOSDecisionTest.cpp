/*
 * Table-driven checks of decideConfirmedRecord. Each case gives a record's optype, the two sides'
 * check replies and whether the rows compared equal. It expects the status, the optype to write,
 * the sides value and the exact counter delta. The delta is flattened by numbered into positions 1
 * to 18 and compared whole, so any counter a case does not list must stay zero. A second test
 * checks that one delta object keeps adding over several records.
 */
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "app/korvessa2_0/compare/coos/COOSDecision.h"

namespace {

// A side's reply: present, in flight, duplicate, row length.
COOSSideReply row(int32_t length, bool inFlight = false)
{
    // Field order is present, in flight, duplicate, length; a present row carries its image
    // length.
    return COOSSideReply{true, inFlight, false, length};
}
COOSSideReply gone(bool inFlight = false)
{
    return COOSSideReply{false, inFlight, false, 0};
}
COOSSideReply duplicate(int32_t length)
{
    // A duplicate counts as present only with a positive length, so duplicate(0) stands for a
    // duplicate reply with no row.
    return COOSSideReply{length > 0, false, true, length};
}

// The eighteen counters, numbered 1 to 18 in their published order.
std::array<uint64_t, 19> numbered(const COOSStatsDelta& d)
{
    // Slot 0 is always zero so that the numbers used in the cases match the positions. Slots 1-6
    // hold the now-in-sync counts and bytes, 7-12 the persistent ones and 13-18 the in-flight
    // ones, each as update, insert, delete.
    return {0,
            d.nowInSyncUpdates,
            d.nowInSyncInserts,
            d.nowInSyncDeletes,
            d.nowInSyncUpdateBytes,
            d.nowInSyncInsertBytes,
            d.nowInSyncDeleteBytes,
            d.persistentUpdates,
            d.persistentInserts,
            d.persistentDeletes,
            d.persistentUpdateBytes,
            d.persistentInsertBytes,
            d.persistentDeleteBytes,
            d.inFlightUpdates,
            d.inFlightInserts,
            d.inFlightDeletes,
            d.inFlightUpdateBytes,
            d.inFlightInsertBytes,
            d.inFlightDeleteBytes};
}

struct Case {
    const char* what;
    int32_t optype;
    COOSSideReply source;
    COOSSideReply target;
    bool rowsEqual;
    int32_t status;
    int32_t writtenOptype;
    // In these cases sides is 1 when the written optype is 3, 2 when it is 2, and 3 when it is 1
    // or 0.
    int sides;
    std::vector<std::pair<int, uint64_t>> counters; // (number, value); all others 0
};

TEST(COOSDecision, StatusRewriteAndCountersFollowTheTables)
{
    // Bytes follow the rows the case names. In "both equal, update, the target's image longer" the
    // update bytes are 20, the source length, not 26. In "both equal, delete" the delete bytes are
    // 22, the target length.
    const std::vector<Case> cases = {
        // Status decision.
        {"source duplicate, rows equal", 1, duplicate(20), row(30), true, 4, 1, 3, {{7, 1}, {10, 30}}},
        {"target duplicate, insert", 3, row(20), duplicate(0), false, 4, 3, 1, {{8, 1}, {11, 20}}},
        {"target duplicate, delete", 2, duplicate(0), row(25), false, 4, 2, 2, {{9, 1}, {12, 25}}},
        {"both equal, update", 1, row(20), row(20), true, 0, 1, 3, {{1, 1}, {4, 20}}},
        {"both equal, update, the target's image longer", 1, row(20), row(26), true, 0, 1, 3, {{1, 1}, {4, 20}}},
        {"both equal, insert", 3, row(21), row(22), true, 0, 3, 1, {{2, 1}, {5, 21}}},
        {"both equal, delete", 2, row(21), row(22), true, 0, 2, 2, {{3, 1}, {6, 22}}},
        {"insert now on both sides, differing, target in flight",
         3,
         row(20),
         row(30, true),
         false,
         2,
         1,
         3,
         {{13, 1}, {16, 30}}},
        {"both differ, only the source in flight", 1, row(40, true), row(30), false, 1, 1, 3, {{7, 1}, {10, 40}}},
        {"neither present, update", 1, gone(true), gone(), false, 0, 1, 3, {{1, 1}}},
        {"neither present, delete", 2, gone(), gone(true), false, 0, 2, 2, {{3, 1}}},
        {"neither present, insert", 3, gone(), gone(), true, 0, 3, 1, {{2, 1}}},
        {"insert, source in flight", 3, row(20, true), gone(), false, 2, 3, 1, {{14, 1}, {17, 20}}},
        {"delete, target gone, source in flight", 2, gone(), row(25, true), false, 2, 2, 2, {{15, 1}, {18, 25}}},
        {"insert, nothing in flight", 3, row(20), gone(), false, 1, 3, 1, {{8, 1}, {11, 20}}},
        {"delete, nothing in flight", 2, gone(), row(25), false, 1, 2, 2, {{9, 1}, {12, 25}}},
        // Rewrite of what is in flight.
        {"update in flight, only source left", 1, row(20, true), gone(), false, 2, 3, 1, {{13, 1}, {16, 20}}},
        {"update in flight, only target left", 1, gone(), row(30, true), false, 2, 2, 2, {{13, 1}, {16, 30}}},
        {"update in flight, equal lengths", 1, row(30), row(30, true), false, 2, 1, 3, {{13, 1}, {16, 30}}},
        {"delete in flight, target gone, source exists", 2, row(20), gone(true), false, 2, 3, 1, {{15, 1}}},
        {"insert in flight, source gone, target exists", 3, gone(true), row(30), false, 2, 2, 2, {{14, 1}}},
        // Rewrite of what persists.
        {"persistent update, only source left", 1, row(20), gone(), false, 1, 3, 1, {{7, 1}, {10, 20}}},
        {"persistent update, only target left", 1, gone(), row(30), false, 1, 2, 2, {{7, 1}, {10, 30}}},
        {"persistent delete, only source left", 2, row(20), gone(), false, 1, 3, 1, {{9, 1}}},
        {"persistent insert, only target left", 3, gone(), row(30), false, 1, 2, 2, {{8, 1}}},
        {"duplicate delete, only source left", 2, duplicate(20), gone(), false, 4, 3, 1, {{9, 1}}},
        {"persistent match record", 0, row(20), gone(), false, 1, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh delta for each case keeps one case's counts out of the next.
        COOSStatsDelta counts;
        const COOSDecision decision = decideConfirmedRecord(c.optype, c.source, c.target, c.rowsEqual, counts);
        EXPECT_EQ(decision.status, c.status);
        EXPECT_EQ(decision.optype, c.writtenOptype);
        EXPECT_EQ(decision.sides, c.sides);
        // Zero-filled first, so unlisted counters are expected to be zero.
        std::array<uint64_t, 19> expected{};
        for (const auto& counter : c.counters)
            expected[size_t(counter.first)] = counter.second;
        // Comparing the whole array also catches a counter bumped by mistake, not only the listed
        // ones.
        EXPECT_EQ(numbered(counts), expected);
    }
}

TEST(COOSDecision, CountersAddUpOverRecords)
{
    COOSStatsDelta counts;
    // Two persistent inserts: their counts add to 2 and their bytes to 20 + 15 = 35.
    decideConfirmedRecord(3, row(20), gone(), false, counts);
    decideConfirmedRecord(3, row(15), gone(), false, counts);
    EXPECT_EQ(counts.persistentInserts, 2u);
    EXPECT_EQ(counts.persistentInsertBytes, 35u);
}

} // namespace
