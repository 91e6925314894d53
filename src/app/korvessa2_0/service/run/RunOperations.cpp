// RunJobPrepare, RunJobDescribe, the run-job list, RunJob, RunJobRunning and
// RunJobCancel: a client's road from a job definition to a running comparison.
// The run jobs, their plans and their runs belong to run execution; these
// operations look run jobs up by handle and translate.
#include <iterator>

#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/run/KeptRunJob.h"
#include "app/korvessa2_0/service/run/RunComparePairConversion.h"
#include "soapH.h"

namespace {

// The list operations check the meta session as well as authorization.
constexpr int kListFlags = kCheckAuthorization | kCheckMetaSession;

// Dispatch results of RunJobImp::dispatch.
enum Dispatch { kStarted = 0, kNoReportFiles = 1, kNoRoom = 2, kNotStarted = 3, kEmpty = 4 };

// All texts are copied into the call's soap memory.
qv__ConnectionLite* toSoapConnectionLite(struct soap* soap, const QVConnection& from)
{
    qv__ConnectionLite* to = soap_new_qv__ConnectionLite(soap);
    soap_default_qv__ConnectionLite(soap, to);
    to->name = soapText(soap, from.getName());
    to->mgr_name = soapText(soap, from.getMgrName());
    to->port = from.getPort();
    to->type = soapText(soap, from.getType());
    to->description = soapText(soap, from.getDescription());
    return to;
}

RunID wholeRunOf(const qv__RunId& runId)
{
    // Only the run number is kept, with group and compare pair numbers 0. RunJobRunning and
    // RunJobCancel look the run up by this id.
    return RunID(static_cast<uint32_t>(runId.run_id), 0, 0);
}

} // namespace

int qv__RunJobPrepare(struct soap* soap, char* name, struct qv__RunJobPrepareResponse& response)
{
    return runServiceOperation(soap, "qv:RunJobPrepare", kCheckAuthorization,
                               [&](ServiceContext& context, SoapError& errors) {
                                   soap_default_qv__RunJobPrepareResponse(soap, &response);
                                   if (!requireText(errors, name, "name"))
                                       return false;
                                   RunJobFactory* factory = RunJobFactory::getInstance();
                                   // Adds a run-job entry for the named job and returns its
                                   // handle.
                                   const uint64_t handle = factory->newRunJob(name);
                                   // The new entry starts kept; KeptRunJob unkeeps it at the end.
                                   factory->keepRunJob(handle).setOwner(context.authorizationHandle());
                                   // The owner was set just above, so the owner check passes for
                                   // this caller.
                                   KeptRunJob kept(handle, context.authorizationHandle(), errors);
                                   if (!kept.found())
                                       return false;
                                   // The job is prepared while the mutex is held, before the
                                   // client learns the handle.
                                   kept.job().prepare();
                                   response.run_job_handle = handle;
                                   return true;
                               });
}

int qv__RunJobDescribe(struct soap* soap, ULONG64 run_job_handle, struct qv__RunJobDescribeResponse& response)
{
    return runServiceOperation(
        soap, "qv:RunJobDescribe", kCheckAuthorization, [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__RunJobDescribeResponse(soap, &response);
            // Each handle operation starts this way. A foreign or unknown handle fails with code
            // 4.
            KeptRunJob kept(run_job_handle, context.authorizationHandle(), errors);
            if (!kept.found())
                return false;
            const QVJob& job = kept.job().getJob();
            response.job.job = soap_new_qv__JobLite(soap);
            soap_default_qv__JobLite(soap, response.job.job);
            response.job.job->name = soapText(soap, job.getName());
            response.job.job->description = soapTextOrNull(soap, job.getDescription());
            response.job.job->num_groups = job.getNumGroups();
            response.job.job_id = job.getId();
            // A job with no groups answers with groups left null.
            if (job.groupsSize() == 0)
                return true;
            qv__ArrayOfRunCompareGroup* groups = soap_new_qv__ArrayOfRunCompareGroup(soap);
            soap_default_qv__ArrayOfRunCompareGroup(soap, groups);
            // The array is sized exactly by groupsSize. __size counts the entries as the loop
            // fills them.
            groups->__ptr = soap_new_qv__RunCompareGroup(soap, static_cast<int>(job.groupsSize()));
            for (auto group = job.groupsBegin(); group != job.groupsEnd(); ++group) {
                qv__RunCompareGroup& entry = groups->__ptr[groups->__size++];
                soap_default_qv__RunCompareGroup(soap, &entry);
                entry.name = soapText(soap, group->getName());
                entry.group_id = group->getId();
                entry.num_compare_pairs = group->getNumComparePairs();
                entry.source_conn = toSoapConnectionLite(soap, group->getSrcConnection());
                entry.target_conn = toSoapConnectionLite(soap, group->getTargConnection());
            }
            response.job.groups = groups;
            return true;
        });
}

int qv__RunJobListOpen(struct soap* soap, ULONG64 run_job_handle, struct qv__RunJobListOpenResponse& response)
{
    return runServiceOperation(soap, "qv:RunJobListOpen", kListFlags, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__RunJobListOpenResponse(soap, &response);
        KeptRunJob kept(run_job_handle, context.authorizationHandle(), errors);
        if (!kept.found())
            return false;
        // Opening the list puts the cursor at the first candidate. ListClose and RunJobModify move
        // it to the end.
        kept.job().setCursor(kept.job().getComparePairs().begin());
        return true;
    });
}

int qv__RunJobListClose(struct soap* soap, ULONG64 run_job_handle, struct qv__RunJobListCloseResponse& response)
{
    return runServiceOperation(soap, "qv:RunJobListClose", kListFlags, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__RunJobListCloseResponse(soap, &response);
        KeptRunJob kept(run_job_handle, context.authorizationHandle(), errors);
        if (!kept.found())
            return false;
        kept.job().setCursor(kept.job().getComparePairs().end());
        return true;
    });
}

int qv__RunJobListNext(struct soap* soap, ULONG64 run_job_handle, int nrecs,
                       struct qv__RunJobListNextResponse& response)
{
    return runServiceOperation(soap, "qv:RunJobListNext", kListFlags, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__RunJobListNextResponse(soap, &response);
        KeptRunJob kept(run_job_handle, context.authorizationHandle(), errors);
        if (!kept.found())
            return false;
        RunJob& job = kept.job();
        RunJob::Cursor cursor = job.getCursor();
        const RunJob::Cursor end = job.getComparePairs().end();
        // A count of zero or less, or a list already read to its end, succeeds with an empty
        // answer.
        if (nrecs <= 0 || cursor == end)
            return true;
        // Room for what is asked, but never for more than is left.
        const auto left = std::distance(cursor, end);
        // For example, with 5 candidates left, nrecs 3 gives 3 and nrecs 10 gives 5.
        const int count = left < nrecs ? static_cast<int>(left) : nrecs;
        response.compare_pairs.__ptr = soap_new_qv__RunComparePair(soap, count);
        for (; cursor != end && response.compare_pairs.__size < count; ++cursor)
            toSoapRunComparePair(soap, *cursor, response.compare_pairs.__ptr[response.compare_pairs.__size++]);
        // The cursor is stored back so the next call goes on from here.
        job.setCursor(cursor);
        return true;
    });
}

int qv__RunJob(struct soap* soap, ULONG64 run_job_handle, struct qv__RunJobResponse& response)
{
    return runServiceOperation(soap, "qv:RunJob", kCheckAuthorization, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__RunJobResponse(soap, &response);
        KeptRunJob kept(run_job_handle, context.authorizationHandle(), errors);
        if (!kept.found())
            return false;
        // Whatever happens now, the handle is used up.
        kept.removeAtEnd();
        RunJob& job = kept.job();
        // Another run job for the same job definition may already be running. If so, error 172
        // names the job and the parts of that run's id.
        RunJob running = RunJobFactory::getInstance()->findRunningJobByJobId(job.getJob().getId());
        if (running.isRunning()) {
            const RunID id = running.getWork().getRunId();
            errors.add(172, job.getJob().getName().c_str(), static_cast<int>(id.getRunId()),
                       static_cast<int>(id.getGroupNum()), static_cast<int>(id.getComparePairNum()));
            return false;
        }
        // The cases follow the Dispatch values. Any failure still ends the handle, because
        // removeAtEnd is already set.
        switch (job.dispatch()) {
        case kStarted:
            // The client's run id is the run number of the run just started.
            response.run_id.run_id = static_cast<int>(job.getWork().getRunId().getRunId());
            return true;
        case kNoReportFiles:
            errors.add(178, job.getWork().getFileError().c_str());
            return false;
        case kNoRoom:
            errors.add(176);
            return false;
        case kEmpty:
            errors.add(183);
            return false;
        default: // kNotStarted: its cause is in the log
            errors.add(31);
            return false;
        }
    });
}

int qv__RunJobRunning(struct soap* soap, struct qv__RunId* run_id, struct qv__RunJobRunningResponse& response)
{
    // Checked before the lambda, which dereferences run_id.
    KORV_NULL_GUARD(run_id, "run_id");
    return runServiceOperation(soap, "qv:RunJobRunning", kCheckAuthorization, [&](ServiceContext&, SoapError&) {
        soap_default_qv__RunJobRunningResponse(soap, &response);
        RunJob found = RunJobFactory::getInstance()->findRunningJob(wholeRunOf(*run_id));
        // A run id of 0 in the found job means no running run matched.
        response.status = found.getWork().getRunId().getRunId() != 0;
        return true;
    });
}

int qv__RunJobCancel(struct soap* soap, struct qv__RunId* run_id, struct qv__RunJobCancelResponse& response)
{
    KORV_NULL_GUARD(run_id, "run_id");
    return runServiceOperation(soap, "qv:RunJobCancel", kCheckAuthorization, [&](ServiceContext&, SoapError&) {
        soap_default_qv__RunJobCancelResponse(soap, &response);
        RunJob found = RunJobFactory::getInstance()->findRunningJob(wholeRunOf(*run_id));
        // status: a run with that id was running and took the cancel request.
        if (found.getWork().getRunId().getRunId() != 0)
            response.status =
                found.cancel(RunID(static_cast<uint32_t>(run_id->run_id), static_cast<uint32_t>(run_id->group_num),
                                   static_cast<uint32_t>(run_id->compare_pair_num)));
        // The operation succeeds whether or not a run was found. Without one, status keeps its
        // default from the defaulted response.
        return true;
    });
}
