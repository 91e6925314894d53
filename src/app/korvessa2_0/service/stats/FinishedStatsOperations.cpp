// FinishedStatsGet, FinishedStatsGetById and PerformanceStatsGet: read-only
// looks at finished runs in the repository, on one pooled connection each.
#include <string>

#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/stats/FinishedStats.h"
#include "app/korvessa2_0/stats/history/QVFinishedRunSelector.h"
#include "app/korvessa2_0/stats/history/QVPerformanceStats.h"
#include "soapH.h"

namespace {

// The search kinds passed to QVFinishedRunSelector::setType and
// QVPerformanceStats::setSelectorType. The wire's selector types are mapped onto them one by one
// below.
enum SelectorType { kRange = 0, kCount = 1, kRunId = 2 };

// A search status that is not 0 as the call's error.
void addSearchError(SoapError& errors, int status, const DBConnection& connection)
{
    // Status 1 is a database failure and is reported with the connection's own error; any other
    // non-zero status gives the generic error 31.
    if (status == 1)
        addPersistenceError(errors, connection);
    else
        errors.add(31);
}

bool answerFinishedRuns(struct soap* soap, SoapError& errors, QVFinishedRunSelector& search,
                        const DBConnection& connection, qv__ArrayOfFinishedStats& stats)
{
    // Results are converted only on status 0, so a failed search leaves the reply's array as the
    // caller's defaulting set it.
    const int status = search.select();
    if (status != 0) {
        addSearchError(errors, status, connection);
        return false;
    }
    fillFinishedStats(soap, search.results(), stats);
    return true;
}

// The level of a run-item search: the item the numbers name, or the items
// one or two levels below it as the depth asks.
int levelOf(const qv__RunId& runId, int depth)
{
    // When both numbers are set they name one compare pair, whatever the depth. Otherwise the
    // depth widens the search. For example, group 3 with pair 0 at depth 2 gives 2 (its pairs).
    // With group 0, depth 1 gives 0 (the job itself), depth 2 gives 1 and depth 3 gives 2.
    if (runId.group_num != 0 && runId.compare_pair_num != 0)
        return 2;
    if (runId.group_num != 0)
        return depth > 1 ? 2 : 1;
    if (depth > 2)
        return 2;
    return depth > 1 ? 1 : 0;
}

} // namespace

int qv__FinishedStatsGet(struct soap* soap, struct qv__FinishedStatsSelector* selector, enum qv__FinishedStatsView view,
                         struct qv__ArrayOfName* names, struct qv__FinishedStatsGetResponse& response)
{
    return runServiceOperation(soap, "qv:FinishedStatsGet", kCheckAuthorization,
                               [&](ServiceContext&, SoapError& errors) {
                                   soap_default_qv__FinishedStatsGetResponse(soap, &response);
                                   // One connection serves the whole call and is shared by the
                                   // search and any error report drawn from it.
                                   DBConnection connection(*Persistence::instance());
                                   QVFinishedRunSelector search(connection);
                                   // With no selector the search keeps its starting settings.
                                   // Delta processing and the compare-pair id are applied for any
                                   // selector type, including one that is neither range nor count.
                                   if (selector) {
                                       if (selector->type == FinishedStatsSelectorTypeRange) {
                                           search.setType(kRange);
                                           // An end of the range that is not given is left unset,
                                           // so the search keeps its own bound there.
                                           if (selector->start_time)
                                               search.setStartTime(fromSoapDateTime(*selector->start_time));
                                           if (selector->stop_time)
                                               search.setStopTime(fromSoapDateTime(*selector->stop_time));
                                       } else if (selector->type == FinishedStatsSelectorTypeCount) {
                                           search.setType(kCount);
                                           search.setCount(selector->count);
                                       }
                                       search.setMustUseDeltaProcessing(selector->must_use_delta_processing);
                                       if (selector->compare_pair_id)
                                           search.setComparePairId(*selector->compare_pair_id);
                                   }
                                   for (int i = 0; names && i < names->__size; ++i)
                                       search.names().push_back(names->__ptr[i] ? names->__ptr[i] : "");
                                   // Only a view inside the jobs-to-compare-pairs range sets a
                                   // level, and its enum value is used directly as the level
                                   // number. Any other view leaves the search's starting level.
                                   if (view >= FinishedStatsViewJobs && view <= FinishedStatsViewComparePairs)
                                       search.setLevel(static_cast<int>(view));
                                   return answerFinishedRuns(soap, errors, search, connection, response.stats);
                               });
}

int qv__FinishedStatsGetById(struct soap* soap, struct qv__RunId* run_id, int depth,
                             struct qv__FinishedStatsGetByIdResponse& response)
{
    return runServiceOperation(
        soap, "qv:FinishedStatsGetById", kCheckAuthorization, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__FinishedStatsGetByIdResponse(soap, &response);
            // A missing or all-zero run id answers with success and no items, not with an error.
            if (!run_id || (run_id->run_id == 0 && run_id->group_num == 0 && run_id->compare_pair_num == 0))
                return true;
            // A run that ended without its history answers with the reason,
            // never as a run the repository does not know.
            std::string unsaved;
            RunJobFactory* factory = RunJobFactory::getInstance();
            // This is checked before the repository is touched. A run whose history could not be
            // saved answers error 30 with the server-error status, e.g. "The history of run 42
            // could not be saved: " followed by the reason.
            if (factory && factory->findUnsavedHistory(static_cast<uint32_t>(run_id->run_id), unsaved)) {
                const std::string text =
                    "The history of run " + std::to_string(run_id->run_id) + " could not be saved: " + unsaved;
                errors.add(30, static_cast<int>(RWDBStatus::serverError), text.c_str());
                return false;
            }
            DBConnection connection(*Persistence::instance());
            QVFinishedRunSelector search(connection);
            search.setType(kRunId);
            search.setRunId(run_id->run_id);
            search.setGroupNum(run_id->group_num);
            search.setComparePairNum(run_id->compare_pair_num);
            // The depth can widen the search below the named item, as levelOf works out.
            search.setLevel(levelOf(*run_id, depth));
            return answerFinishedRuns(soap, errors, search, connection, response.stats);
        });
}

int qv__PerformanceStatsGet(struct soap* soap, int job_id, int group_id, int compare_pair_id,
                            struct qv__FinishedStatsSelector* selector,
                            struct qv__PerformanceStatsGetResponse& response)
{
    return runServiceOperation(
        soap, "qv:PerformanceStatsGet", kCheckAuthorization, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__PerformanceStatsGetResponse(soap, &response);
            DBConnection connection(*Persistence::instance());
            QVPerformanceStats search(connection);
            // Without a selector, or of the run-item kind without its run id,
            // the search keeps its starting state: the latest 0 rows.
            if (job_id == 0 || group_id == 0 || compare_pair_id == 0 || !selector)
                return true;
            if (selector->type == FinishedStatsSelectorTypeRunId && !selector->run_id)
                return true;
            // From here a selector exists and all three ids are non-zero; a zero id above answers
            // with success and an empty list.
            search.setJobId(job_id);
            search.setGroupId(group_id);
            search.setComparePairId(compare_pair_id);
            // A range search takes its bounds from the start and stop times below, which apply to
            // every selector type. A type outside these three sets the ids but keeps the search's
            // starting kind.
            if (selector->type == FinishedStatsSelectorTypeRange) {
                search.setSelectorType(kRange);
            } else if (selector->type == FinishedStatsSelectorTypeCount) {
                search.setSelectorType(kCount);
                search.setCount(selector->count);
            } else if (selector->type == FinishedStatsSelectorTypeRunId) {
                search.setSelectorType(kRunId);
                search.setRunId(selector->run_id->run_id);
                search.setGroupNum(selector->run_id->group_num);
                search.setComparePairNum(selector->run_id->compare_pair_num);
            }
            if (selector->start_time)
                search.setStartTime(fromSoapDateTime(*selector->start_time));
            if (selector->stop_time)
                search.setStopTime(fromSoapDateTime(*selector->stop_time));
            // Failures are reported as in the finished-run searches: 1 is a database error,
            // anything else is 31.
            const int status = search.select();
            if (status != 0) {
                addSearchError(errors, status, connection);
                return false;
            }
            const std::vector<QVComparePairStats>& rows = search.getStats();
            if (rows.empty())
                return true;
            // The array is allocated at its final size and filled in row order, with __size
            // counting up as the write index.
            response.stats.__ptr = soap_new_qv__PerformanceStats(soap, static_cast<int>(rows.size()));
            for (const QVComparePairStats& row : rows)
                toSoapPerformanceStats(soap, row, response.stats.__ptr[response.stats.__size++]);
            return true;
        });
}
