#pragma once
// The three operations every definition list shares (connections, groups,
// profiles, jobs, user preferences, favourites), over a list class with
// open() and fetch(n). A family states only its columns:
//
//     return definitionListNext<QVConnectionList>(soap, "qv:ConnectionListNext", handle, nrecs,
//         "Connection list", response.connections.__ptr, response.connections.__size,
//         [](struct soap* soap, const QVConnection& from, qv__ConnectionLite& to) { ... });
//
// ListOpen opens the list (a pooled repository connection is held only while
// it opens and while each ListNext reads) and registers it in the caller's
// metadata session (the session's list table owns it from then on; a full
// table deletes it and answers code 23). ListNext hands out the next
// at most nrecs entries (none for nrecs of 0 or less); a handle that names
// no list answers code 4 with the family's text, one that names a list of
// another kind answers code 25 (the reference cast throws). ListClose
// closes a list of any kind, or answers code 4.

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>

#include <stdsoap2.h>

#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"

constexpr int kDefinitionListFlags = kCheckAuthorization | kCheckMetaSession;

// Answers an open status that is not 0: the status meaning "repository
// connection not usable" gives code 30 through addPersistenceError, every
// other one code 31.
void addListOpenError(SoapError& errors, int status, int unusableStatus, const DBConnection& connection);

// The list table entry the handle names, or null after adding code 4 with
// the family's text.
HandleObj* findDefinitionList(ServiceContext& context, SoapError& errors, uint64_t handle, const char* listText);

template <class List>
int definitionListOpen(struct soap* soap, const char* operation, int unusableStatus, uint64_t& handle)
{
    return runServiceOperation(soap, operation, kDefinitionListFlags, [&](ServiceContext& context, SoapError& errors) {
        handle = kNoHandle;
        DBConnection connection(*Persistence::instance());
        std::unique_ptr<List> list(new List(connection));
        int status = list->open();
        if (status != 0) {
            addListOpenError(errors, status, unusableStatus, connection);
            return false;
        }
        handle = context.getMetaSession().addListHandle(list.release());
        return true;
    });
}

template <class List, class Wire, class Convert>
int definitionListNext(struct soap* soap, const char* operation, uint64_t handle, int nrecs, const char* listText,
                       Wire*& entries, int& size, Convert convert)
{
    return runServiceOperation(soap, operation, kDefinitionListFlags, [&](ServiceContext& context, SoapError& errors) {
        entries = nullptr;
        size = 0;
        HandleObj* found = findDefinitionList(context, errors, handle, listText);
        if (!found)
            return false;
        List& list = dynamic_cast<List&>(*found);
        if (nrecs <= 0)
            return true;
        auto items = list.fetch(nrecs);
        if (items.empty())
            return true;
        entries = static_cast<Wire*>(soap_malloc(soap, sizeof(Wire) * items.size()));
        for (const auto& item : items) {
            // The converter sets the entry's defaults first (soap_default_...).
            convert(soap, item, entries[size++]);
        }
        return true;
    });
}

int definitionListClose(struct soap* soap, const char* operation, uint64_t handle, const char* listText);

// A copy of the text in the call's memory.
char* soapText(struct soap* soap, const std::string& text);
// The copy, or null for an empty text (optional elements left out).
char* soapTextOrNull(struct soap* soap, const std::string& text);
