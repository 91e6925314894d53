// GroupListOpen, GroupListNext and GroupListClose: every stored group in
// ascending name order, in batches, with its connections' names.
#include "app/korvessa2_0/defs/group/QVGroupList.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "soapH.h"

namespace {
// Names this list in the errors that GroupListNext and GroupListClose report through the shared
// helpers.
const char* const kListText = "Group list";
// The group list numbers "repository connection not usable" 2.
const int kUnusableStatus = 2;
} // namespace

// Each list type passes its own status number for an unusable repository connection. The job list
// passes 3 for the same case.
int qv__GroupListOpen(struct soap* soap, struct qv__GroupListOpenResponse& response)
{
    soap_default_qv__GroupListOpenResponse(soap, &response);
    return definitionListOpen<QVGroupList>(soap, "qv:GroupListOpen", kUnusableStatus, response.group_list_handle);
}

// nrecs is passed unchanged to the shared helper. The helper fills groups.__ptr and groups.__size,
// calling the lambda once for each group in the batch.
int qv__GroupListNext(struct soap* soap, ULONG64 handle, int nrecs, struct qv__GroupListNextResponse& response)
{
    soap_default_qv__GroupListNextResponse(soap, &response);
    return definitionListNext<QVGroupList>(
        soap, "qv:GroupListNext", handle, nrecs, kListText, response.groups.__ptr, response.groups.__size,
        [](struct soap* soap, const QVGroup& from, qv__GroupLite& to) {
            soap_default_qv__GroupLite(soap, &to);
            to.name = soapText(soap, from.getName());
            // The group name goes through soapText, while the connection names and the description
            // go through soapTextOrNull.
            to.src_conn_name = soapTextOrNull(soap, from.getSrcConnection().getName());
            to.targ_conn_name = soapTextOrNull(soap, from.getTargConnection().getName());
            to.description = soapTextOrNull(soap, from.getDescription());
            to.num_compare_pairs = from.getNumComparePairs();
        });
}

// The response is reset before the shared close releases the list handle.
int qv__GroupListClose(struct soap* soap, ULONG64 handle, struct qv__GroupListCloseResponse& response)
{
    soap_default_qv__GroupListCloseResponse(soap, &response);
    return definitionListClose(soap, "qv:GroupListClose", handle, kListText);
}
