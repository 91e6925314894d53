/*
 * Prints a finished run's statistics as labelled lines and turns its status into a RunOutcome. The
 * job-level record (group 0, pair 0) is always read and printed first. When a compare pair was
 * named, the record for pair 1 of group 1 follows with row counts. readStats opens the session's
 * call bracket but leaves closing it to the caller, so each path calls endCall once it is done
 * with the returned record. The completion status line comes last.
 */
#include "app/korvcli/RunStatisticsReport.h"

#include <cinttypes>
#include <cstdio>

namespace {

// An unknown status prints an empty status text rather than failing.
const char* statusText(int status)
{
    switch (status) {
    case 0:
        return "IN SYNC";
    case 1:
        return "WITH OOS";
    case 2:
        return "WITH ERRORS";
    case 3:
        return "CANCELLED";
    default:
        return "";
    }
}

// Uses the same status codes as statusText; anything outside 0 to 3 yields UnknownStatus.
RunOutcome outcomeOf(int status)
{
    switch (status) {
    case 0:
        return RunOutcome::FinishedInSync;
    case 1:
        return RunOutcome::FinishedWithOos;
    case 2:
        return RunOutcome::FinishedWithErrors;
    case 3:
        return RunOutcome::Cancelled;
    default:
        return RunOutcome::UnknownStatus;
    }
}

// Optional fields arrive as pointers; a missing one prints as empty text or zero.
const char* text(const char* value)
{
    return value ? value : "";
}
int number(const int* value)
{
    return value ? *value : 0;
}
// Widened to uint64_t so the argument matches the PRIu64 format used for row counts.
uint64_t number(const ULONG64* value)
{
    return value ? static_cast<uint64_t>(*value) : 0;
}

// Prints "invalid" for a missing time, the only case in which formatTimestamp returns empty text.
void timeLine(const char* label, const struct tm* time)
{
    std::string formatted = formatTimestamp(time);
    printf("%40s: %s\n", label, formatted.empty() ? "invalid" : formatted.c_str());
}

// One FinishedStatsGetById; the single entry, or null after printing why.
const qv__FinishedStats* readStats(ClientSession& session, const ConnectionSettings& settings,
                                   qv__FinishedStatsGetByIdResponse& response, int runId, int group, int pair)
{
    qv__RunId id;
    soap_default_qv__RunId(session.context(), &id);
    id.run_id = runId;
    id.group_num = group;
    id.compare_pair_num = pair;
    soap_default_qv__FinishedStatsGetByIdResponse(session.context(), &response);
    // Opens the call bracket, which readStats never closes on success or failure. The returned
    // entry lives in the context's memory inside response, so the caller keeps response alive and
    // reads the entry before endCall.
    session.beginCall();
    if (soap_call_qv__FinishedStatsGetById(session.context(), settings.endpoint().c_str(), nullptr, &id, 1, response) !=
        SOAP_OK) {
        session.printFault("qv:FinishedStatsGetById() failed");
        return nullptr;
    }
    // Exactly one record is expected for one run id; none or several count as a failure.
    if (response.stats.__size != 1 || !response.stats.__ptr) {
        printf("qv:FinishedStatsGetById() returned an unexpected number of stats.\n");
        return nullptr;
    }
    return &response.stats.__ptr[0];
}

} // namespace

std::string formatTimestamp(const struct tm* time)
{
    // A null time gives empty text, which timeLine prints as "invalid".
    if (!time)
        return std::string();
    char buffer[64];
    // struct tm keeps years since 1900 and months from 0, so both are offset. Fields are
    // zero-padded to four and two digits but not range-checked.
    snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", time->tm_year + 1900, time->tm_mon + 1,
             time->tm_mday, time->tm_hour, time->tm_min, time->tm_sec);
    return buffer;
}

RunOutcome reportRunStatistics(const RunRequest& request, ClientSession& session, const ConnectionSettings& settings)
{
    qv__FinishedStatsGetByIdResponse jobResponse;
    const qv__FinishedStats* job = readStats(session, settings, jobResponse, request.runId[0], 0, 0);
    if (!job) {
        session.endCall();
        return RunOutcome::ServiceFailure;
    }
    timeLine("Job Start Time", job->start_time);
    timeLine("Job Stop Time", job->stop_time);
    printf("%40s: %s\n", "Job Report Filename", text(job->report_file_name));
    printf("%40s: %d\n", "Number of Compare Pairs", number(job->compare_pairs_total));
    printf("%40s: %d\n", "Number of Compare Pairs With Errors", number(job->compare_pairs_with_errors));
    printf("%40s: %d\n", "Number of Compare Pairs With OOS", number(job->compare_pairs_with_oos));
    printf("%40s: %d\n", "Number of Compare Pairs With No OOS", number(job->compare_pairs_with_no_oos));
    printf("%40s: %d\n", "Number of Compare Pairs Cancelled", number(job->compare_pairs_cancelled));
    // Status and outcome are taken before endCall, which releases the memory that job points into.
    int status = static_cast<int>(job->status);
    RunOutcome outcome = outcomeOf(status);
    session.endCall();

    if (!request.comparePairName.empty()) {
        // The run plan numbers the groups and pairs that take part: the only
        // pair of a one-pair run is pair 1 of group 1.
        qv__FinishedStatsGetByIdResponse pairResponse;
        const qv__FinishedStats* pair = readStats(session, settings, pairResponse, request.runId[0], 1, 1);
        // A failed pair read returns ServiceFailure even though the job-level lines were already
        // printed and the outcome computed.
        if (!pair) {
            session.endCall();
            fflush(stdout);
            return RunOutcome::ServiceFailure;
        }
        printf("%40s: %s\n", "Compare Pair Report Filename", text(pair->report_file_name));
        printf("%40s: %" PRIu64 "\n", "Number of Rows Compared", number(pair->row_comparisons_total));
        printf("%40s: %" PRIu64 "\n", "Number of Rows In Sync", number(pair->rows_correct));
        printf("%40s: %" PRIu64 "\n", "Number of Rows With Errors", number(pair->rows_with_errors));
        printf("%40s: %" PRIu64 "\n", "Number of Rows Out Of Sync", number(pair->rows_with_oos));
        printf("%40s: %" PRIu64 "\n", "Number of Inserts Out Of Sync", number(pair->num_inserts));
        printf("%40s: %" PRIu64 "\n", "Number of Deletes Out Of Sync", number(pair->num_deletes));
        printf("%40s: %" PRIu64 "\n", "Number of Updates Out Of Sync", number(pair->num_updates));
        printf("%40s: %s\n", "Compare Pair OOSXML Directory", text(pair->oosxml_directory));
        printf("%40s: %s\n", "Compare Pair OOSXML Filename", text(pair->oosxml_file_name));
        session.endCall();
    }
    // Uses the job status read before the pair lines, so this line prints last in both kinds of
    // run.
    printf("%40s: %s\n", "Job Completion Status", statusText(status));
    fflush(stdout);
    return outcome;
}
