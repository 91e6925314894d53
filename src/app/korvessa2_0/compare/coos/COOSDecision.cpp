/*
 * Works out what the confirm step makes of one record from both sides' row-check answers.
 * decideStatus picks the status first and may turn the operation into an update.
 * decideConfirmedRecord then counts the record under that status and operation and only afterwards
 * picks the report's rows, rewriting optype in the copy it returns.
 */
#include "app/korvessa2_0/compare/coos/COOSDecision.h"

#include <algorithm>

namespace {

// optype is taken by reference because one case changes it. When both rows exist, differ and the
// target is in flight, a delete or an insert is counted and written as an update (1).
int32_t decideStatus(int32_t& optype, const COOSSideReply& source, const COOSSideReply& target, bool rowsEqual)
{
    if (source.duplicate || target.duplicate)
        return COOSDecision::Duplicate;
    if (source.present && target.present) {
        if (rowsEqual)
            return COOSDecision::NowInSync;
        // With both rows present only the target's in-flight flag counts: a source that is still
        // changing while the target is not gives Persistent.
        if (target.inFlight) {
            optype = 1;
            return COOSDecision::InFlight;
        }
        return COOSDecision::Persistent;
    }
    if (!source.present && !target.present)
        return COOSDecision::NowInSync;
    // Exactly one row is present here.
    return source.inFlight || target.inFlight ? COOSDecision::InFlight : COOSDecision::Persistent;
}

// An update keeps both rows while both exist, else becomes the operation of
// the row that is left.
void rewriteUpdate(COOSDecision& decision, const COOSSideReply& source, const COOSSideReply& target)
{
    if (source.present && target.present) {
        decision.sides = COOSDecision::BothSides;
    } else if (source.present) {
        decision.optype = 3;
        decision.sides = COOSDecision::SourceSide;
    } else {
        decision.optype = 2;
        decision.sides = COOSDecision::TargetSide;
    }
}

} // namespace

COOSDecision decideConfirmedRecord(int32_t optype, const COOSSideReply& source, const COOSSideReply& target,
                                   bool rowsEqual, COOSStatsDelta& counts)
{
    COOSDecision decision;
    // decideStatus runs before optype is copied into the decision, so the switch below and the
    // counters see any change it made.
    decision.status = decideStatus(optype, source, target, rowsEqual);
    decision.optype = optype;
    // The longer of the two rows, the target's when equal.
    const uint64_t longer = uint64_t(std::max(std::max(source.length, target.length), 0));
    const uint64_t sourceBytes = uint64_t(std::max(source.length, 0));
    const uint64_t targetBytes = uint64_t(std::max(target.length, 0));

    switch (decision.status) {
    case COOSDecision::InFlight:
        // An optype other than 1, 2 or 3 is counted nowhere and keeps its value and BothSides.
        if (optype == 1) {
            ++counts.inFlightUpdates;
            counts.inFlightUpdateBytes += longer;
            rewriteUpdate(decision, source, target);
        } else if (optype == 2) {
            ++counts.inFlightDeletes;
            // In flight, a delete only gets here with exactly one row present, since both present
            // would have made it an update. So when the target is absent the source row is the one
            // left, and the record is rewritten as an insert.
            counts.inFlightDeleteBytes += targetBytes;
            if (target.present) {
                decision.sides = COOSDecision::TargetSide;
            } else {
                decision.optype = 3;
                decision.sides = COOSDecision::SourceSide;
            }
        } else if (optype == 3) {
            ++counts.inFlightInserts;
            counts.inFlightInsertBytes += sourceBytes;
            // Likewise an insert whose source row is absent has only the target row left and
            // becomes a delete.
            if (source.present) {
                decision.sides = COOSDecision::SourceSide;
            } else {
                decision.optype = 2;
                decision.sides = COOSDecision::TargetSide;
            }
        }
        break;
    case COOSDecision::Persistent:
    case COOSDecision::Duplicate:
        // Duplicate records are counted as persistent. Their rows may both exist or both be
        // missing, which is why the rewrites below test both flags.
        if (optype == 1) {
            ++counts.persistentUpdates;
            counts.persistentUpdateBytes += longer;
            rewriteUpdate(decision, source, target);
        } else if (optype == 2) {
            ++counts.persistentDeletes;
            counts.persistentDeleteBytes += targetBytes;
            decision.sides = COOSDecision::TargetSide;
            // With neither row present a duplicate delete stays a delete, shown on the target
            // side.
            if (!target.present && source.present) { // only the source row is left
                decision.optype = 3;
                decision.sides = COOSDecision::SourceSide;
            }
        } else if (optype == 3) {
            ++counts.persistentInserts;
            counts.persistentInsertBytes += sourceBytes;
            decision.sides = COOSDecision::SourceSide;
            if (!source.present && target.present) { // only the target row is left
                decision.optype = 2;
                decision.sides = COOSDecision::TargetSide;
            }
        }
        break;
    // Both rows present and equal, or neither present. The operation is never rewritten here, and
    // an update keeps BothSides.
    default: // now in sync
        if (optype == 1) {
            ++counts.nowInSyncUpdates;
            // A now-in-sync update counts the source length, not the longer one, since the rows
            // are equal or both absent.
            counts.nowInSyncUpdateBytes += sourceBytes;
        } else if (optype == 2) {
            ++counts.nowInSyncDeletes;
            counts.nowInSyncDeleteBytes += targetBytes;
            decision.sides = COOSDecision::TargetSide;
        } else if (optype == 3) {
            ++counts.nowInSyncInserts;
            counts.nowInSyncInsertBytes += sourceBytes;
            decision.sides = COOSDecision::SourceSide;
        }
        break;
    }
    return decision;
}
