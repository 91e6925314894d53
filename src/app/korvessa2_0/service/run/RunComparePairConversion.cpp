/*
 * Copies a prepared candidate's compare pair and the record of its previous run into the wire's
 * run compare pair. The status and the duration are derived by the two helpers before them.
 */
#include "app/korvessa2_0/service/run/RunComparePairConversion.h"

#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "soapH.h"

int previousComparisonStatus(const QVComparePairRuns& previous)
{
    // The tests run in a fixed order: a cancelled run reports cancelled even if it also had errors
    // or rows out of sync.
    if (previous.isCancelled())
        return qvComparisonStatusCancelled;
    // A run id of 0 means the pair has no previous run.
    if (previous.getRunId() == 0)
        return qvComparisonStatusUnprocessed;
    if (previous.getNumErrors() != 0)
        return qvComparisonStatusFailed;
    return previous.getNumRowsOOS() != 0 ? qvComparisonStatusOOS : qvComparisonStatusInSync;
}

uint64_t previousDuration(const QVComparePairRuns& previous)
{
    const RWDateTime start = previous.getStartDate();
    const RWDateTime stop = previous.getStopDate();
    // An unset time, or a stop before the start, gives 0 instead of a wrapped unsigned value.
    if (!start.isValid() || !stop.isValid() || stop.milliSeconds() < start.milliSeconds())
        return 0;
    // Integer division drops the fraction. For example, 2500 ms gives 2.
    return static_cast<uint64_t>((stop.milliSeconds() - start.milliSeconds()) / 1000);
}

void toSoapRunComparePair(struct soap* soap, const Work::Candidate& candidate, qv__RunComparePair& to)
{
    const QVComparePair& pair = candidate.first;
    const QVComparePairRuns& previous = candidate.second;
    soap_default_qv__RunComparePair(soap, &to);
    to.name = soapText(soap, pair.getName());
    to.compare_pair_id = pair.getId();
    to.group_id = pair.getGroupId();
    to.delta_run_id = pair.getDeltaRunId();
    const RWDateTime deltaStart = pair.getDeltaStartTime();
    // Delta processing is reported only when there is a delta run id and a valid start time.
    // Otherwise both fields keep their defaults.
    if (to.delta_run_id != 0 && deltaStart.isValid()) {
        to.delta_processing_enabled = true;
        to.delta_start_time = newSoapDateTime(soap, deltaStart);
    }
    to.source_tabname = soapText(soap, pair.getSrcTableName());
    to.target_tabname = soapText(soap, pair.getTargTableName());
    to.previous_duration = previousDuration(previous);
    to.previous_oos_filename = soapTextOrNull(soap, previous.getOOSFileName());
    to.previous_num_rows_compared = previous.getNumRowsCompared();
    to.previous_num_rows_OOS = previous.getNumRowsOOS();
    to.previous_num_errors = previous.getNumErrors();
    to.previous_rpt_filename = soapTextOrNull(soap, previous.getRptFileName());
    // The helper's int is cast to the wire enum, whose values it already follows.
    to.previous_comparison_status = static_cast<qv__ComparisonStatus>(previousComparisonStatus(previous));
}
