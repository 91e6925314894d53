/*
 * Turns one statistics snapshot into a qv__RunningStats wire item. toSoapRunningStats copies the
 * run id, name and type, then fills either the row counters of a compare pair or the pair counts
 * of a job or group, chosen by the snapshot's kind. The run status and compare status are looked
 * up in kStates through stateRow, and the comparison phase in kPhases. compareStatusOf falls back
 * to the outcome counters only when the chosen cell holds kByCounters. Every optional attribute is
 * allocated in the soap context, so it lives as long as that context's memory.
 */
#include "app/korvessa2_0/service/stats/RunningStatsConversion.h"

#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "app/korvessa2_0/stats/handles/JobStatsCounters.h"
#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"
#include "soapH.h"

namespace {

using State = StatsHandleImp::State;

// Phase bits to the wire's ComparisonPhase; bits not listed are 0 (unknown).
const struct {
    // The exact phase-bit mix of a pair; a row matches only on equality, not on any shared bit.
    uint32_t bits;
    // The wire's ComparisonPhase number given for that mix.
    int32_t phase;
} kPhases[] = {
    {1, 1}, // initializing
    {2, 2}, // initial compare
    {4, 4}, // confirm step
    {6, 3}, // initial compare and confirm step at once
    {8, 6}, // finished
    {16, 5}, // sorting
    {18, 5}, // sorting beside the initial compare
    {22, 5}, // sorting beside both compare phases
};

// An item's state to the wire's RunStatus and to the first rule of its
// CompareStatus. kByCounters: the state decides nothing, the outcome counters
// do (errors 2, then out of sync 1, else 0). Unset is read as scheduled.
constexpr int32_t kByCounters = -1;
// One row per item state; the caller's facts pick the column. For example, a cancelled job that is
// still incomplete gives RunStatus 2 and CompareStatus 4, and once it is complete it gives 1 and
// 3.
const struct {
    int32_t state;
    int32_t runIncomplete, runComplete; // RunStatus
    int32_t itemIncomplete, itemComplete; // CompareStatus of a job or group
    int32_t pair, pairCancelMarked; // CompareStatus of a compare pair
} kStates[] = {
    {State::stateUnset, 0, 0, 5, 5, 5, 5},
    {State::stateScheduled, 0, 0, 5, 5, 5, 5},
    {State::stateCancelled, 2, 1, 4, 3, 3, 3},
    {State::stateRunning, 3, 3, 6, 6, 6, 4},
    {State::stateFinished, 4, 4, kByCounters, kByCounters, kByCounters, kByCounters},
};

// Linear search by state. A state with no row falls back to the first (unset) row, so it reads as
// scheduled: run status 0, compare status 5.
const auto* stateRow(int32_t state)
{
    for (const auto& row : kStates)
        if (row.state == state)
            return &row;
    return &kStates[0];
}

// Copies the value into soap_malloc memory so that an optional pointer attribute can point at it
// after this call returns; the soap context owns that memory.
template <class T> T* soapValue(struct soap* soap, T value)
{
    T* to = static_cast<T*>(soap_malloc(soap, sizeof(T)));
    *to = value;
    return to;
}

// Counts of compare pairs for a job or group; each count gets its own allocated int.
void fillPairCounts(struct soap* soap, const JobStatsCounters& c, qv__RunningStats& to)
{
    to.id = c.id;
    to.compare_pairs_total = soapValue<int>(soap, c.total);
    to.compare_pairs_pending = soapValue<int>(soap, c.pending);
    to.compare_pairs_running = soapValue<int>(soap, c.running);
    to.compare_pairs_with_errors = soapValue<int>(soap, c.withErrors);
    to.compare_pairs_with_oos = soapValue<int>(soap, c.withOOS);
    to.compare_pairs_with_no_oos = soapValue<int>(soap, c.withNoOOS);
    to.compare_pairs_cancelled = soapValue<int>(soap, c.cancelled);
}

// Row and byte counters of one compare pair; the raw phase bits pass through comparisonPhaseOf on
// the way.
void fillRowCounts(struct soap* soap, const ComparePairStatsCounters& c, qv__RunningStats& to)
{
    using U = ULONG64;
    to.id = c.id;
    to.num_comparisons_executed = soapValue<U>(soap, c.comparisonsExecuted);
    to.num_rows_oos = soapValue<U>(soap, c.rowsOOS);
    to.comparison_phase = soapValue(soap, static_cast<qv__ComparisonPhase>(comparisonPhaseOf(c.phaseBits)));
    to.rows_from_source = soapValue<U>(soap, c.rowsFromSource);
    to.rows_from_target = soapValue<U>(soap, c.rowsFromTarget);
    to.rows_into_source_sort = soapValue<U>(soap, c.rowsIntoSourceSort);
    to.rows_into_target_sort = soapValue<U>(soap, c.rowsIntoTargetSort);
    to.bytes_from_source = soapValue<U>(soap, c.bytesFromSource);
    to.bytes_from_target = soapValue<U>(soap, c.bytesFromTarget);
    to.bytes_into_source_sort = soapValue<U>(soap, c.bytesIntoSourceSort);
    to.bytes_into_target_sort = soapValue<U>(soap, c.bytesIntoTargetSort);
    to.deletes_OOS_before_COOS = soapValue<U>(soap, c.deletesOOSBeforeCOOS);
    to.inserts_OOS_before_COOS = soapValue<U>(soap, c.insertsOOSBeforeCOOS);
    to.updates_OOS_before_COOS = soapValue<U>(soap, c.updatesOOSBeforeCOOS);
    to.deletes_OOS_before_COOS_in_bytes = soapValue<U>(soap, c.deletesOOSBeforeCOOSBytes);
    to.inserts_OOS_before_COOS_in_bytes = soapValue<U>(soap, c.insertsOOSBeforeCOOSBytes);
    to.updates_OOS_before_COOS_in_bytes = soapValue<U>(soap, c.updatesOOSBeforeCOOSBytes);
    to.inserts_OOS = soapValue<U>(soap, c.insertsOOS);
    to.deletes_OOS = soapValue<U>(soap, c.deletesOOS);
    to.updates_OOS = soapValue<U>(soap, c.updatesOOS);
    to.inserts_OOS_in_bytes = soapValue<U>(soap, c.insertsOOSBytes);
    to.deletes_OOS_in_bytes = soapValue<U>(soap, c.deletesOOSBytes);
    to.updates_OOS_in_bytes = soapValue<U>(soap, c.updatesOOSBytes);
    to.inserts_insync_after_in_flight = soapValue<U>(soap, c.insertsInSyncAfterInFlight);
    to.deletes_insync_after_in_flight = soapValue<U>(soap, c.deletesInSyncAfterInFlight);
    to.updates_insync_after_in_flight = soapValue<U>(soap, c.updatesInSyncAfterInFlight);
    to.inserts_insync_after_in_flight_in_bytes = soapValue<U>(soap, c.insertsInSyncAfterInFlightBytes);
    to.deletes_insync_after_in_flight_in_bytes = soapValue<U>(soap, c.deletesInSyncAfterInFlightBytes);
    to.updates_insync_after_in_flight_in_bytes = soapValue<U>(soap, c.updatesInSyncAfterInFlightBytes);
    // The wire has one attribute for rows still changing, so the three kinds are summed; for
    // example 2 deletes, 3 inserts and 1 update give 6.
    to.updates_still_changing =
        soapValue<U>(soap, c.deletesStillChanging + c.insertsStillChanging + c.updatesStillChanging);
    // The byte counts are summed the same way as the row counts above.
    to.updates_still_changing_in_bytes =
        soapValue<U>(soap, c.deletesStillChangingBytes + c.insertsStillChangingBytes + c.updatesStillChangingBytes);
    to.insync_before_OOS = soapValue<U>(soap, c.inSyncBeforeCOOS);
    // The byte count beside it stays unanswered; the attribute is left out.
}

} // namespace

// The first exact match in kPhases wins. For example, bits 18 (sorting beside the initial compare)
// give 5, while bits 3 (initializing with initial compare) are not listed and give 0.
int32_t comparisonPhaseOf(uint32_t phaseBits)
{
    for (const auto& row : kPhases)
        if (row.bits == phaseBits)
            return row.phase;
    return 0;
}

// The state's row, then the column chosen by incomplete; for example, a running item gives 3
// either way.
int32_t runStatusOf(int32_t state, bool incomplete)
{
    const auto* row = stateRow(state);
    return incomplete ? row->runIncomplete : row->runComplete;
}

// A pair reads its pair columns (the cancel mark picks between them), while a job or group reads
// its item columns by incomplete. Only the finished row holds kByCounters. Errors are checked
// before out-of-sync rows, so a finished pair with 2 errors and 10 out-of-sync rows gives 2.
int32_t compareStatusOf(const CompareStatusFacts& facts)
{
    const auto* row = stateRow(facts.state);
    int32_t status;
    if (facts.comparePair)
        status = facts.cancelMark ? row->pairCancelMarked : row->pair;
    else
        status = facts.incomplete ? row->itemIncomplete : row->itemComplete;
    if (status != kByCounters)
        return status;
    if (facts.withErrors)
        return 2;
    return facts.withOOS ? 1 : 0;
}

// Defaults `to` first, so any attribute not filled below keeps its default value.
void toSoapRunningStats(struct soap* soap, const StatsHandle& snapshot, qv__RunningStats& to)
{
    soap_default_qv__RunningStats(soap, &to);
    const RunID runId = snapshot.getRunId();
    to.run_id.run_id = static_cast<int>(runId.getRunId());
    to.run_id.group_num = static_cast<int>(runId.getGroupNum());
    to.run_id.compare_pair_num = static_cast<int>(runId.getComparePairNum());
    to.name = soapText(soap, snapshot.getName());
    const int32_t kind = snapshot.getKind();
    const int32_t state = snapshot.getState();
    const bool incomplete = snapshot.isIncomplete();
    // The facts start with no cancel mark, no errors and no out-of-sync rows. A snapshot without
    // counters is therefore judged by its state alone, and a finished one comes out as 0.
    CompareStatusFacts facts{kind == StatsHandleImp::kindComparePair, state, incomplete, false, false, false};
    const StatsCounters* counters = snapshot.stats();
    if (kind == StatsHandleImp::kindComparePair) {
        to.type = qvRunningStatsComparePair;
        if (counters) {
            // The cast relies on the kind: a compare-pair snapshot carries
            // ComparePairStatsCounters, and a job or group carries JobStatsCounters.
            const auto& c = static_cast<const ComparePairStatsCounters&>(*counters);
            fillRowCounts(soap, c, to);
            // The cancel mark only matters in the running row, where it turns the pair's compare
            // status from 6 into 4.
            facts.cancelMark = c.cancelled;
            facts.withErrors = c.errors != 0;
            facts.withOOS = c.rowsOOS != 0;
        }
    } else {
        to.type = kind == StatsHandleImp::kindJob ? qvRunningStatsJob : qvRunningStatsGroup;
        if (counters) {
            const auto& c = static_cast<const JobStatsCounters&>(*counters);
            fillPairCounts(soap, c, to);
            facts.withErrors = c.withErrors != 0;
            facts.withOOS = c.withOOS != 0;
        }
    }
    // The run status uses only the state and the incomplete flag, never the counters.
    to.status = static_cast<qv__RunStatus>(runStatusOf(state, incomplete));
    to.compare_status = static_cast<qv__CompareStatus>(compareStatusOf(facts));
    const RWDateTime start = snapshot.getStartTime();
    if (start.isValid())
        to.start_time = newSoapDateTime(soap, start);
    // A stop time is written only once the item is cancelled or finished, while the start time is
    // written whenever it is valid.
    if (state == StatsHandleImp::stateCancelled || state == StatsHandleImp::stateFinished)
        to.stop_time = newSoapDateTime(soap, snapshot.getStopTime());
}
