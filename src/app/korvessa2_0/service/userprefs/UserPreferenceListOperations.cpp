// UserPreferenceListOpen, UserPreferenceListNext and UserPreferenceListClose:
// the names of the stored user preference sets in ascending order, in batches.
#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceList.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "soapH.h"

namespace {
// The name text handed to the shared list helpers in Next and Close.
const char* const kListText = "UserPreference list";
// The status handed to definitionListOpen for this list.
const int kUnusableStatus = 3;
} // namespace

// The response is defaulted before the helper runs, so the handle keeps its default value whenever
// the helper does not set it.
int qv__UserPreferenceListOpen(struct soap* soap, struct qv__UserPreferenceListOpenResponse& response)
{
    soap_default_qv__UserPreferenceListOpenResponse(soap, &response);
    return definitionListOpen<QVUserPreferenceList>(soap, "qv:UserPreferenceListOpen", kUnusableStatus,
                                                    response.user_preference_list_handle);
}

// The handle and nrecs pass straight to the shared helper; each preference it yields is reduced to
// its name, copied into the call's memory.
int qv__UserPreferenceListNext(struct soap* soap, ULONG64 handle, int nrecs,
                               struct qv__UserPreferenceListNextResponse& response)
{
    soap_default_qv__UserPreferenceListNextResponse(soap, &response);
    return definitionListNext<QVUserPreferenceList>(
        soap, "qv:UserPreferenceListNext", handle, nrecs, kListText, response.user_preferences.__ptr,
        response.user_preferences.__size,
        [](struct soap* soap, const QVUserPreference& from, char*& to) { to = soapText(soap, from.getName()); });
}

// Closing is left wholly to the shared helper, given this list's text.
int qv__UserPreferenceListClose(struct soap* soap, ULONG64 handle, struct qv__UserPreferenceListCloseResponse& response)
{
    soap_default_qv__UserPreferenceListCloseResponse(soap, &response);
    return definitionListClose(soap, "qv:UserPreferenceListClose", handle, kListText);
}
