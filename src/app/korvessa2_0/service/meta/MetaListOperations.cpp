// ConnMetaListOpen, ConnMetaListNext and ConnMetaListClose: catalogs,
// schemas, tables, columns and indexes listed through an agent of the
// metadata session, kept as lists in the session and read in pages.
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/meta/MetaListTables.h"
#include "soapH.h"

namespace {

// These are the same two checks as in the other metadata operations.
constexpr int kMetaFlags = kCheckAuthorization | kCheckMetaSession;

// This names which element of the description must be non-null before a lookup is sent.
enum class Required { Nothing, Schema, Table };

// Null texts are already mapped to "" here. settings refers to a local of qv__ConnMetaListOpen, so
// a request must not outlive that call.
struct LookupRequest {
    const char* catalog;
    const char* schema;
    const char* table;
    const QVExpandDDLSettings& settings;
};

// One lookup type: the request it sends, the element it needs and the code
// that reports its failure.
struct Lookup {
    // This is compared with the description's lookup_type.
    int type;
    int errorCode;
    Required required;
    // It returns the new list's handle, or kNoHandle when the agent failed.
    uint64_t (*send)(MetaSession&, uint64_t agent, const LookupRequest&);
};

// Types 1 to 5 report codes 17 to 21. Catalogs and schemas need no element, tables need a schema,
// and columns and indexes need a table and are the only lookups that pass the settings.
const Lookup kLookups[] = {
    {1, 17, Required::Nothing, [](MetaSession& s, uint64_t a, const LookupRequest&) { return s.listCatalogs(a); }},
    {2, 18, Required::Nothing,
     [](MetaSession& s, uint64_t a, const LookupRequest& r) { return s.listSchemas(a, r.catalog); }},
    {3, 19, Required::Schema,
     [](MetaSession& s, uint64_t a, const LookupRequest& r) { return s.listTables(a, r.catalog, r.schema); }},
    {4, 20, Required::Table,
     [](MetaSession& s, uint64_t a, const LookupRequest& r) {
         return s.listColumns(a, r.catalog, r.schema, r.table, &r.settings);
     }},
    {5, 21, Required::Table,
     [](MetaSession& s, uint64_t a, const LookupRequest& r) {
         return s.listUniqueIndices(a, r.catalog, r.schema, r.table, &r.settings);
     }},
};

// This is a linear search that returns the first match, or null for a type outside 1 to 5, for
// example 6.
const Lookup* findLookup(int type)
{
    for (const Lookup& lookup : kLookups)
        if (lookup.type == type)
            return &lookup;
    return nullptr;
}

bool isTrue(const bool* flag)
{
    // A missing flag counts as false.
    return flag && *flag;
}

QVExpandDDLSettings expandSettingsOf(const qv__ArrayOfNameValuePair* params)
{
    QVExpandDDLSettings settings;
    // Testing params in the loop condition makes a null array yield default settings.
    for (int i = 0; params && i < params->__size; ++i) {
        const qv__NameValuePair& param = params->__ptr[i];
        // An entry that says it holds the default value changes nothing.
        if (isTrue(param.is_default))
            continue;
        // The name is handed over as a plain number; a name that matches no table entry leaves the
        // settings unchanged, and a null value is applied as "".
        applyEnscribeParam(settings, static_cast<int32_t>(param.name), param.value ? param.value : "");
    }
    return settings;
}

// Code 33 when the lookup's required element is absent; nothing is sent then.
bool checkRequired(SoapError& errors, const Lookup& lookup, const qv__MetaLookupDescription& description)
{
    // A schema is demanded only for type 3 and a table only for types 4 and 5; the number after 33
    // tells which element is missing (1 for schema, 2 for table).
    if (lookup.required == Required::Schema && !description.schema) {
        errors.add(33, 1, "schema");
        return false;
    }
    // A table lookup does not also demand a schema; a null schema is sent as "".
    if (lookup.required == Required::Table && !description.table) {
        errors.add(33, 2, "table");
        return false;
    }
    return true;
}

const char* textOrEmpty(const char* text)
{
    return text ? text : "";
}

// The lookup's code with manager, port, catalog, schema and table; each code
// reads as many of them as its message needs.
void addLookupError(SoapError& errors, const Lookup& lookup, const std::string& manager, int port,
                    const qv__MetaLookupDescription& description)
{
    // Each of the three texts goes out as "" when it is null.
    errors.add(lookup.errorCode, manager.c_str(), port, textOrEmpty(description.catalog),
               textOrEmpty(description.schema), textOrEmpty(description.table));
}

} // namespace

int qv__ConnMetaListOpen(struct soap* soap, ULONG64 conn_handle, struct qv__MetaLookupDescription* description,
                         struct qv__ConnMetaListOpenResponse& response)
{
    // The guard runs before the frame, so the body can dereference description.
    KORV_NULL_GUARD(description, "description");
    return runServiceOperation(
        soap, "qv:ConnMetaListOpen", kMetaFlags, [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__ConnMetaListOpenResponse(soap, &response);
            MetaSession session = context.getMetaSession();
            // The handle must name a connection of this caller's metadata session; otherwise the
            // call fails with code 4 "Connection".
            if (!session.isConnection(conn_handle)) {
                errors.add(4, "Connection");
                return false;
            }
            // Manager and port are read before the send, so that both failure paths can name them.
            const std::string manager = session.getMgrName(conn_handle);
            const int port = session.getMgrPort(conn_handle);
            // The settings are built for every type, even though only types 4 and 5 send them.
            const QVExpandDDLSettings settings = expandSettingsOf(description->enscribe_params);
            const Lookup* lookup = findLookup(static_cast<int>(description->lookup_type));
            // Any other lookup type sends nothing and answers handle 0.
            if (!lookup)
                return true;
            if (!checkRequired(errors, *lookup, *description))
                return false;
            // The request is built only after the required elements are known to be present.
            const LookupRequest request{textOrEmpty(description->catalog), textOrEmpty(description->schema),
                                        textOrEmpty(description->table), settings};
            uint64_t list = kNoHandle;
            try {
                // Only KorvessaException is caught here; any other exception leaves the body.
                list = lookup->send(session, conn_handle, request);
            } catch (const KorvessaException&) {
                // A full list table: the frame's answer, then what failed.
                addExceptionError(errors, describeCurrentException(), sourceBaseName(__FILE__), __LINE__);
                addLookupError(errors, *lookup, manager, port, *description);
                return false;
            }
            // The lookup's code comes first, followed by the agent's own error for this
            // connection.
            if (list == kNoHandle) {
                addLookupError(errors, *lookup, manager, port, *description);
                addAgentError(errors, session, conn_handle);
                return false;
            }
            response.conn_meta_list_handle = list;
            return true;
        });
}

int qv__ConnMetaListNext(struct soap* soap, ULONG64 conn_meta_list_handle, int nrecs,
                         struct qv__ConnMetaListNextResponse& response)
{
    return runServiceOperation(
        soap, "qv:ConnMetaListNext", kMetaFlags, [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__ConnMetaListNextResponse(soap, &response);
            MetaSession session = context.getMetaSession();
            // A handle that is not a list of this session fails with code 4 "Metalist".
            if (!session.isList(conn_meta_list_handle)) {
                errors.add(4, "Metalist");
                return false;
            }
            // At most nrecs objects are returned. An empty page succeeds with no data, so reading
            // past the end is not an error.
            const std::vector<MetaResultObject> objects = session.getNext(conn_meta_list_handle, nrecs);
            if (objects.empty())
                return true;
            // The array is sized to the page, and __size counts up as entries are filled, so it
            // always matches the filled entries.
            response.data.__ptr = soap_new_qv__MetaObject(soap, static_cast<int>(objects.size()));
            for (const MetaResultObject& object : objects) {
                qv__MetaObject& entry = response.data.__ptr[response.data.__size++];
                soap_default_qv__MetaObject(soap, &entry);
                entry.name = soap_strdup(soap, object.getName().c_str());
                const std::vector<MetaResultObjectElement>& elements = object.getElements();
                // An object without elements keeps null attributes.
                if (elements.empty())
                    continue;
                entry.attributes.__ptr = soap_new_qv__NameValuePair(soap, static_cast<int>(elements.size()));
                for (const MetaResultObjectElement& element : elements) {
                    qv__NameValuePair& pair = entry.attributes.__ptr[entry.attributes.__size++];
                    soap_default_qv__NameValuePair(soap, &pair);
                    // The kind is mapped through metaElementName; a kind outside 1 to 11 travels
                    // as 0.
                    pair.name = static_cast<qv__NameTypes>(metaElementName(element.getKind()));
                    pair.value = soap_strdup(soap, element.getValue().c_str());
                }
            }
            return true;
        });
}

int qv__ConnMetaListClose(struct soap* soap, ULONG64 conn_meta_list_handle,
                          struct qv__ConnMetaListCloseResponse& response)
{
    return runServiceOperation(soap, "qv:ConnMetaListClose", kMetaFlags,
                               [&](ServiceContext& context, SoapError& errors) {
                                   soap_default_qv__ConnMetaListCloseResponse(soap, &response);
                                   MetaSession session = context.getMetaSession();
                                   if (!session.isList(conn_meta_list_handle)) {
                                       errors.add(4, "Metalist");
                                       return false;
                                   }
                                   // After removal, the handle fails isList, so later Next or
                                   // Close calls get code 4.
                                   session.removeList(conn_meta_list_handle);
                                   return true;
                               });
}
