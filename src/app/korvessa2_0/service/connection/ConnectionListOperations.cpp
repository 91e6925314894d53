// ConnectionListOpen, ConnectionListNext and ConnectionListClose: the stored
// connections in ascending name order, in batches.
#include "app/korvessa2_0/defs/connection/QVConnectionList.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "soapH.h"

namespace {
// Passed to definitionListNext and definitionListClose on every call; the open call takes the
// unusable status instead.
const char* const kListText = "Connection list";
// QVConnectionList::open answers 3 when the repository connection is not usable.
const int kUnusableStatus = 3;
} // namespace

int qv__ConnectionListOpen(struct soap* soap, struct qv__ConnectionListOpenResponse& response)
{
    // Clears the response before the shared helper writes the new list handle into it.
    soap_default_qv__ConnectionListOpenResponse(soap, &response);
    return definitionListOpen<QVConnectionList>(soap, "qv:ConnectionListOpen", kUnusableStatus,
                                                response.connection_list_handle);
}

// nrecs, the batch size, goes unchanged to definitionListNext, which fills the __ptr and __size of
// the response array.
int qv__ConnectionListNext(struct soap* soap, ULONG64 handle, int nrecs,
                           struct qv__ConnectionListNextResponse& response)
{
    soap_default_qv__ConnectionListNextResponse(soap, &response);
    // The lambda turns each stored connection of the batch into one lite entry. Unlike
    // ConnectionGet's full form, it carries no options, dates, handle or datatypes, so the logon
    // password cannot appear here.
    return definitionListNext<QVConnectionList>(
        soap, "qv:ConnectionListNext", handle, nrecs, kListText, response.connections.__ptr,
        response.connections.__size, [](struct soap* soap, const QVConnection& from, qv__ConnectionLite& to) {
            soap_default_qv__ConnectionLite(soap, &to);
            to.name = soapText(soap, from.getName());
            to.mgr_name = soapText(soap, from.getMgrName());
            to.port = from.getPort();
            to.type = soapText(soap, from.getType());
            to.description = soapTextOrNull(soap, from.getDescription());
        });
}

int qv__ConnectionListClose(struct soap* soap, ULONG64 handle, struct qv__ConnectionListCloseResponse& response)
{
    soap_default_qv__ConnectionListCloseResponse(soap, &response);
    return definitionListClose(soap, "qv:ConnectionListClose", handle, kListText);
}
