#pragma once
// What the confirm step makes of one out-of-sync record once both sides have
// answered the row check: the record's new status, the operation it is
// written with, which rows the report shows, and what it adds to the step's
// counters. A pure function of its arguments, so that one table covers it.
//
// Status, first match wins:
//   a duplicate on either side                         4 duplicate
//   both rows present and equal                        0 now in sync
//   both present, different, target in flight          2 in flight (operation becomes 1)
//   both present, different                            1 persistent
//   neither present                                    0 now in sync
//   one present, either side in flight                 2 in flight
//   one present                                        1 persistent
//
// The operation written names the rows that still exist, so that the file
// record carries them: an update with one row left becomes the insert (source
// row) or the delete (target row); a delete whose target row is gone but whose
// source row exists becomes an insert, and the reverse. The counters use the
// category and operation decided before that rewrite.
#include <cstdint>

#include "app/korvessa2_0/engine/counts/COOSStatsDelta.h"

// One side's answer to the row check.
struct COOSSideReply {
    bool present = false; // the row exists on that side
    bool inFlight = false; // it is still changing there
    bool duplicate = false; // its key is not unique there
    int32_t length = 0; // of the re-read row image; 0 when absent
};

struct COOSDecision {
    enum Status : int32_t { NowInSync = 0, Persistent = 1, InFlight = 2, Duplicate = 4 };
    enum Sides : int { SourceSide = 1, TargetSide = 2, BothSides = 3 };

    int32_t status = NowInSync;
    int32_t optype = 0; // the operation the record is written with
    int sides = BothSides; // rows shown in the report
};

// rowsEqual tells whether the two re-read images compare equal; it is looked
// at only when both rows are present and neither side is a duplicate.
COOSDecision decideConfirmedRecord(int32_t optype, const COOSSideReply& source, const COOSSideReply& target,
                                   bool rowsEqual, COOSStatsDelta& counts);
