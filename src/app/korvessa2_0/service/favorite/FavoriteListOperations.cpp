// FavoriteListOpen, FavoriteListNext and FavoriteListClose: the names of the
// stored favourites in ascending order, in batches.
#include "app/korvessa2_0/defs/favorite/QVFavoriteList.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "soapH.h"

namespace {
// Used as the list name in the errors that definitionListNext and definitionListClose add.
const char* const kListText = "Favorite list";
// The status value given to definitionListOpen for this list.
const int kUnusableStatus = 3;
} // namespace

int qv__FavoriteListOpen(struct soap* soap, struct qv__FavoriteListOpenResponse& response)
{
    // Each operation clears its response first, so a failed call answers with default fields.
    soap_default_qv__FavoriteListOpenResponse(soap, &response);
    return definitionListOpen<QVFavoriteList>(soap, "qv:FavoriteListOpen", kUnusableStatus,
                                              response.favorites_list_handle);
}

int qv__FavoriteListNext(struct soap* soap, ULONG64 handle, int nrecs, struct qv__FavoriteListNextResponse& response)
{
    soap_default_qv__FavoriteListNextResponse(soap, &response);
    // The template fills the reply array's pointer and size. The lambda copies each stored name
    // into the soap context's memory as one entry.
    return definitionListNext<QVFavoriteList>(
        soap, "qv:FavoriteListNext", handle, nrecs, kListText, response.favorites.__ptr, response.favorites.__size,
        [](struct soap* soap, const std::string& from, char*& to) { to = soapText(soap, from); });
}

int qv__FavoriteListClose(struct soap* soap, ULONG64 handle, struct qv__FavoriteListCloseResponse& response)
{
    soap_default_qv__FavoriteListCloseResponse(soap, &response);
    return definitionListClose(soap, "qv:FavoriteListClose", handle, kListText);
}
