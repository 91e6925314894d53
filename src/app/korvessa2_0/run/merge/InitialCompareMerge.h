#pragma once
// The initial compare of one compare pair: walks the two key-ordered row-hash
// streams at once, pairs rows with equal keys and classifies every turn as in
// sync, missing update (same key, different values), missing delete (key only
// in the target) or missing insert (key only in the source). Each out-of-sync
// row becomes one record in the out-of-sync output (the confirm step's queue).
//
// What the running work item may rely on:
// - run() counts into the item's own counters (rows compared, out of sync,
//   errors; the caller zeroes them) and answers the error count.
// - It stops at the end of both streams, at the profile's maximum of
//   out-of-sync records or input-row limit, when the run state answers stop at
//   the end of a stream, on a stream error or on a failed record write; then
//   it stops each stream that is not at its end. Reaching a limit is not an
//   error.
// - It ends the sorting phase (16) of the pair's statistics at the first row,
//   pushes its counts to the statistics every 100 turns and once more at the
//   end, and writes the progress, detail and limit lines to the pair's report.
// - A cancellation (in a stream read, a record write or after the sleep after
//   a match) leaves run() as RWCancellation; the counters are then as far as
//   the merge got. The end-of-input record is the caller's.
//
// Hot path: each row is read once and checked once; per turn there is no
// allocation, lock or log line (the stream's error flag is read without a
// lock, the statistics are locked once per 100 turns, the progress writer
// reads the server's cached clock). Logging happens only with the row dump
// trace bit or the profile's detail settings, which users turn on to look.
// When both sides map every column id to the same slot, a pair of
// byte-identical images is a match without locating its values (each image
// is still checked as loadRows would, so a malformed row is reported where it
// was before); rows are located and compared only where the images differ,
// or for every row when a report or the row dump shows their values. A
// stream with a row cursor is stepped through it (no virtual call per row),
// and an image its reader already found well formed (the key order check
// locates every row) is not checked again; any other image is.
//
//   InitialCompareMerge merge(item, runState, threadId, errors, outOfSync, rowsCompared);
//   errors = merge.run(source, source.getTableInfo(), target, target.getTableInfo(), queueOutput);
#include <cstdint>
#include <string>

#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/oos/COOSOutput.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/state/RunState.h"

class Report;

class InitialCompareMerge {
public:
    // The merge states; each is also the optype of its out-of-sync record
    // and says which sides the next turn reads.
    enum Turn { rowsMatch = 0, missingUpdate = 1, missingDelete = 2, missingInsert = 3 };

    // threadId: the runner thread's numeric id for the log lines. The
    // counters belong to the running work item and outlive the merge.
    InitialCompareMerge(const WorkItem& workItem, RunState& runState, unsigned long threadId, int32_t& errors,
                        uint64_t& outOfSync, uint64_t& rowsCompared);
    InitialCompareMerge(const InitialCompareMerge&) = delete;
    InitialCompareMerge& operator=(const InitialCompareMerge&) = delete;

    int32_t run(RHS& source, const TableInfo& sourceTable, RHS& target, const TableInfo& targetTable,
                COOSOutput& output);

    // "missing update" ... for a turn state; "rows match" for 0.
    static const char* turnName(int turn);

private:
    // The line saying the merge left before both streams ended: another part
    // of the pair's run failed or the run is being cancelled.
    void reportStopped(Report& report);

    WorkItem workItem_;
    RunState& runState_;
    unsigned long threadId_;
    std::string runIdText_;
    int32_t& errors_;
    uint64_t& outOfSync_;
    uint64_t& rowsCompared_;
};
