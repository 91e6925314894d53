/*
 * Converts finished-run history records and compare-pair performance rows into the service's reply
 * structures, allocating everything in the soap call's memory. fillFinishedStats sizes the array
 * once and has fillOne fill each entry by the run's level. A compare pair gets its group and job
 * as parent and grandparent, plus its row counters. A group gets its job as parent, and groups and
 * jobs both get compare-pair tallies. finishedStatusOf derives each entry's status and is also
 * offered to other callers. Optional numbers and times are pointers, so a field that is not set
 * stays null.
 */
#include "app/korvessa2_0/service/stats/FinishedStats.h"

#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "soapH.h"

namespace {

// The run levels that getType() returns, as compared below. Any other value takes the job branch
// in fillOne.
enum Level { kJob = 0, kGroup = 1, kComparePair = 2 };

// Copies a value into memory owned by the soap context, so that an optional pointer field can
// carry it. The block lives as long as the call's soap context, not as long as the caller.
template <class T> T* soapValue(struct soap* soap, T value)
{
    T* to = static_cast<T*>(soap_malloc(soap, sizeof(T)));
    *to = value;
    return to;
}

// An invalid date-time becomes a null pointer, so the optional element is left unset instead of
// carrying an invalid value.
std::tm* validTime(struct soap* soap, const RWDateTime& value)
{
    return value.isValid() ? newSoapDateTime(soap, value) : nullptr;
}

void fillOne(struct soap* soap, const QVFinishedRun& run, qv__FinishedStats& to)
{
    // Defaulting first leaves every optional field null, so each branch below sets only what its
    // level has.
    soap_default_qv__FinishedStats(soap, &to);
    const int level = run.getType();
    to.run_id.run_id = run.getRunId();
    to.run_id.group_num = run.getGroupNum();
    to.run_id.compare_pair_num = run.getComparePairNum();
    to.start_time = newSoapDateTime(soap, run.getStartDate());
    to.stop_time = newSoapDateTime(soap, run.getStopDate());
    to.status = static_cast<qv__FinishedStatus>(finishedStatusOf(run));
    if (!run.getRptFileName().empty())
        to.report_file_name = soapText(soap, run.getRptFileName());
    // Only compare-pair items carry a delta run id; groups and jobs keep 0.
    to.delta_run_id = 0;
    if (level == kComparePair) {
        to.type = qvFinishedStatsComparePair;
        to.name = soapText(soap, run.getComparePairName());
        to.id = run.getComparePairId();
        to.parent_name = soapText(soap, run.getGroupName());
        to.parent_id = soapValue<int>(soap, run.getGroupId());
        to.grand_parent_name = soapText(soap, run.getJobName());
        to.grand_parent_id = soapValue<int>(soap, run.getJobId());
        // The directory is reported only together with a file name; a directory without a file
        // name is dropped.
        if (!run.getOOSXMLFileName().empty()) {
            to.oosxml_file_name = soapText(soap, run.getOOSXMLFileName());
            if (!run.getOOSXMLDirectory().empty())
                to.oosxml_directory = soapText(soap, run.getOOSXMLDirectory());
        }
        to.row_comparisons_total = soapValue<ULONG64>(soap, run.getNumRowsCompared());
        // Correct rows are the rows compared less the out-of-sync rows. For example, 1000 compared
        // with 12 out of sync gives 988.
        to.rows_correct = soapValue<ULONG64>(soap, run.getNumRowsCompared() - run.getNumRowsOOS());
        to.rows_with_errors = soapValue<ULONG64>(soap, run.getNumErrors());
        to.rows_with_oos = soapValue<ULONG64>(soap, run.getNumRowsOOS());
        to.num_inserts = soapValue<ULONG64>(soap, run.getNumInserts());
        to.num_deletes = soapValue<ULONG64>(soap, run.getNumDeletes());
        to.num_updates = soapValue<ULONG64>(soap, run.getNumUpdates());
        to.parent_start_time = newSoapDateTime(soap, run.getParentStartDate());
        to.parent_stop_time = newSoapDateTime(soap, run.getParentStopDate());
        to.grand_parent_start_time = newSoapDateTime(soap, run.getJobStartDate());
        to.grand_parent_stop_time = newSoapDateTime(soap, run.getJobStopDate());
        // The delta start time is set only when it is valid, unlike the run's own start and stop
        // times.
        to.delta_start_time = validTime(soap, run.getDeltaStartTime());
        to.delta_run_id = run.getDeltaRunId();
        return;
    }
    if (level == kGroup) {
        to.type = qvFinishedStatsGroup;
        to.name = soapText(soap, run.getGroupName());
        to.id = run.getGroupId();
        to.parent_name = soapText(soap, run.getJobName());
        to.parent_id = soapValue<int>(soap, run.getJobId());
        to.parent_start_time = newSoapDateTime(soap, run.getParentStartDate());
        to.parent_stop_time = newSoapDateTime(soap, run.getParentStopDate());
    } else {
        to.type = qvFinishedStatsJob;
        to.name = soapText(soap, run.getJobName());
        to.id = run.getJobId();
    }
    // Groups and jobs both end here with the compare-pair tallies. Compare pairs returned above
    // and never get them.
    to.compare_pairs_total = soapValue<int>(soap, run.getNumComparePairs());
    to.compare_pairs_with_errors = soapValue<int>(soap, run.getNumComparePairsErrors());
    to.compare_pairs_with_oos = soapValue<int>(soap, run.getNumComparePairsOOS());
    to.compare_pairs_with_no_oos = soapValue<int>(soap, run.getNumComparePairsNoOOS());
    to.compare_pairs_cancelled = soapValue<int>(soap, run.getNumComparePairsCancelled());
}

} // namespace

int finishedStatusOf(const QVFinishedRun& run)
{
    // Order decides the result. A pair with errors reports errors even when it was also cancelled
    // or out of sync, and only a cancel flag of exactly 1 counts as cancelled.
    if (run.getType() == kComparePair) {
        if (run.getNumErrors() != 0)
            return qvFinishedStatusCompletedWithErrors;
        if (run.getCancelled() == 1)
            return qvFinishedStatusCancelled;
        return run.getNumRowsOOS() != 0 ? qvFinishedStatusCompletedWithOOS : qvFinishedStatusCompletedInSync;
    }
    // Groups and jobs are judged by their compare-pair tallies in the same order. One pair with
    // errors among ten pairs in sync makes the whole item CompletedWithErrors.
    if (run.getNumComparePairsErrors() != 0)
        return qvFinishedStatusCompletedWithErrors;
    if (run.getNumComparePairsCancelled() != 0)
        return qvFinishedStatusCancelled;
    return run.getNumComparePairsOOS() != 0 ? qvFinishedStatusCompletedWithOOS : qvFinishedStatusCompletedInSync;
}

void fillFinishedStats(struct soap* soap, const std::vector<QVFinishedRun>& results, qv__ArrayOfFinishedStats& to)
{
    // The array starts empty, so an empty result answers with no items and allocates nothing.
    to.__ptr = nullptr;
    to.__size = 0;
    if (results.empty())
        return;
    // __size doubles as the write index, so after the loop it equals results.size().
    to.__ptr = soap_new_qv__FinishedStats(soap, static_cast<int>(results.size()));
    for (const QVFinishedRun& run : results)
        fillOne(soap, run, to.__ptr[to.__size++]);
}

void toSoapPerformanceStats(struct soap* soap, const QVComparePairStats& from, qv__PerformanceStats& to)
{
    using U = ULONG64;
    // Every counter is set, even when it is 0; each time field is set only when it is valid.
    soap_default_qv__PerformanceStats(soap, &to);
    to.start_time = validTime(soap, from.getStartDate());
    to.stop_time = validTime(soap, from.getStopDate());
    to.sorting_source_total_rows = soapValue<U>(soap, from.getNSortSrcTotalRows());
    to.sorting_target_total_rows = soapValue<U>(soap, from.getNSortTargTotalRows());
    to.sorting_source_total_bytes = soapValue<U>(soap, from.getNSortSrcTotalBytes());
    to.sorting_target_total_bytes = soapValue<U>(soap, from.getNSortTargTotalBytes());
    to.sorting_source_rows_per_sec = soapValue<U>(soap, from.getNSortSrcRowsSec());
    to.sorting_target_rows_per_sec = soapValue<U>(soap, from.getNSortTargRowsSec());
    to.sorting_source_bytes_per_sec = soapValue<U>(soap, from.getNSortSrcBytesSec());
    to.sorting_target_bytes_per_sec = soapValue<U>(soap, from.getNSortTargBytesSec());
    to.initial_compare_total_rows = soapValue<U>(soap, from.getInitCmpTotalRows());
    to.initial_compare_total_bytes = soapValue<U>(soap, from.getInitCmpTotalBytes());
    to.initial_compare_rows_per_sec = soapValue<U>(soap, from.getInitCmpRowsSec());
    to.initial_compare_bytes_per_sec = soapValue<U>(soap, from.getInitCmpBytesSec());
    to.coos_total_rows = soapValue<U>(soap, from.getCoosTotalRows());
    to.coos_total_bytes = soapValue<U>(soap, from.getCoosTotalBytes());
    to.coos_rows_per_sec = soapValue<U>(soap, from.getCoosRowsSec());
    to.coos_bytes_per_sec = soapValue<U>(soap, from.getCoosBytesSec());
    to.sorting_source_start_time = validTime(soap, from.getNSortSrcStartTime());
    to.sorting_source_stop_time = validTime(soap, from.getNSortSrcStopTime());
    to.sorting_target_start_time = validTime(soap, from.getNSortTargStartTime());
    to.sorting_target_stop_time = validTime(soap, from.getNSortTargStopTime());
    to.initial_compare_start_time = validTime(soap, from.getInitCmpStartTime());
    to.initial_compare_stop_time = validTime(soap, from.getInitCmpStopTime());
    to.coos_start_time = validTime(soap, from.getCoosStartTime());
    to.coos_stop_time = validTime(soap, from.getCoosStopTime());
}
