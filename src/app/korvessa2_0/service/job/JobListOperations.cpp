// JobListOpen, JobListNext and JobListClose: the stored jobs in ascending
// name order, in batches, each with its number of groups.
#include "app/korvessa2_0/defs/job/QVJobList.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "soapH.h"

namespace {
// Names this list in the errors that JobListNext and JobListClose report.
const char* const kListText = "Job list";
// The job list's status for an unusable repository connection; the group list uses 2 for the same
// case.
const int kUnusableStatus = 3;
} // namespace

// The response is reset before the shared open sets job_list_handle.
int qv__JobListOpen(struct soap* soap, struct qv__JobListOpenResponse& response)
{
    soap_default_qv__JobListOpenResponse(soap, &response);
    return definitionListOpen<QVJobList>(soap, "qv:JobListOpen", kUnusableStatus, response.job_list_handle);
}

int qv__JobListNext(struct soap* soap, ULONG64 handle, int nrecs, struct qv__JobListNextResponse& response)
{
    soap_default_qv__JobListNextResponse(soap, &response);
    // The shared helper fills jobs.__ptr and jobs.__size for up to nrecs jobs, calling the lambda
    // once for each job.
    return definitionListNext<QVJobList>(soap, "qv:JobListNext", handle, nrecs, kListText, response.jobs.__ptr,
                                         response.jobs.__size,
                                         [](struct soap* soap, const QVJob& from, qv__JobLite& to) {
                                             soap_default_qv__JobLite(soap, &to);
                                             to.name = soapText(soap, from.getName());
                                             to.description = soapTextOrNull(soap, from.getDescription());
                                             // Only the group count is sent, not the groups
                                             // themselves; JobGet returns those.
                                             to.num_groups = from.getNumGroups();
                                         });
}

int qv__JobListClose(struct soap* soap, ULONG64 handle, struct qv__JobListCloseResponse& response)
{
    soap_default_qv__JobListCloseResponse(soap, &response);
    // The response is reset before the shared close releases the handle.
    return definitionListClose(soap, "qv:JobListClose", handle, kListText);
}
