/*
 * Helpers shared by the definition-list operations: the answer to an open error, the handle
 * lookup, the close operation, and copies of texts into the call's memory.
 */
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"

void addListOpenError(SoapError& errors, int status, int unusableStatus, const DBConnection& connection)
{
    if (status == unusableStatus)
        addPersistenceError(errors, connection);
    else
        errors.add(31);
}

HandleObj* findDefinitionList(ServiceContext& context, SoapError& errors, uint64_t handle, const char* listText)
{
    MetaSession session = context.getMetaSession();
    if (!session.isList(handle)) {
        errors.add(4, listText);
        return nullptr;
    }
    // The caller casts this entry to its own list class.
    return &session.getListObject(handle);
}

int definitionListClose(struct soap* soap, const char* operation, uint64_t handle, const char* listText)
{
    return runServiceOperation(soap, operation, kDefinitionListFlags, [&](ServiceContext& context, SoapError& errors) {
        MetaSession session = context.getMetaSession();
        // A list of any kind is closed here; the family's text appears only in code 4.
        if (!session.isListHandle(handle)) {
            errors.add(4, listText);
            return false;
        }
        // Deleting the list closes its cursor, returns its repository
        // connection to the pool and gives back its place.
        session.removeList(handle);
        return true;
    });
}

char* soapText(struct soap* soap, const std::string& text)
{
    // soap_strdup allocates in the soap context, which frees the copy when the runtime ends the
    // request.
    return soap_strdup(soap, text.c_str());
}

char* soapTextOrNull(struct soap* soap, const std::string& text)
{
    return text.empty() ? nullptr : soap_strdup(soap, text.c_str());
}
