// ProfileListOpen, ProfileListNext and ProfileListClose: the stored profiles
// (the two built-in ones among them) in ascending name order, in batches.
#include "app/korvessa2_0/defs/profile/QVProfileList.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "soapH.h"

namespace {
// This text is passed to Next and Close, but not to Open.
const char* const kListText = "Profile list";
const int kUnusableStatus = 3;
} // namespace

int qv__ProfileListOpen(struct soap* soap, struct qv__ProfileListOpenResponse& response)
{
    // The response is defaulted before the helper runs, so every failure answers with defaults.
    soap_default_qv__ProfileListOpenResponse(soap, &response);
    return definitionListOpen<QVProfileList>(soap, "qv:ProfileListOpen", kUnusableStatus, response.profile_list_handle);
}

int qv__ProfileListNext(struct soap* soap, ULONG64 handle, int nrecs, struct qv__ProfileListNextResponse& response)
{
    soap_default_qv__ProfileListNextResponse(soap, &response);
    // The converter runs once per returned profile: the name is always copied, and an empty
    // description goes out through soapTextOrNull.
    return definitionListNext<QVProfileList>(soap, "qv:ProfileListNext", handle, nrecs, kListText,
                                             response.profiles.__ptr, response.profiles.__size,
                                             [](struct soap* soap, const QVProfile& from, qv__ProfileLite& to) {
                                                 soap_default_qv__ProfileLite(soap, &to);
                                                 to.name = soapText(soap, from.getName());
                                                 to.description = soapTextOrNull(soap, from.getDescription());
                                             });
}

int qv__ProfileListClose(struct soap* soap, ULONG64 handle, struct qv__ProfileListCloseResponse& response)
{
    soap_default_qv__ProfileListCloseResponse(soap, &response);
    // Close returns only the defaulted response.
    return definitionListClose(soap, "qv:ProfileListClose", handle, kListText);
}
