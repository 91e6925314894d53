#pragma once
// A client's metadata session. Copies share one body, so a call that holds a
// copy keeps the session alive even when another call deletes it from the
// factory meanwhile. Calls on one session run one after the other: the
// service frame holds the session's call guard for the whole call.
//
// The session owns its agents ("meta" RHSAgents, by 64-bit connection
// handle): removing a handle deletes its agent, which hangs up when started,
// and the session's last copy deletes every agent left.
//
// It owns its result lists as well (MetaResult, by 64-bit list handle): each
// listing request that succeeds gives a new list, which the client reads in
// pages with getNext and then removes. A request that fails gives the handle
// "none" (all ones), takes no slot and leaves the reason in the agent's error
// fields. Agent failures are never thrown; unknown handles are
// (MetaSessionBadConnHandle, MetaSessionBadListHandle).
//
// The two tables have no lock of their own: every caller holds the call
// guard around its calls, so that one call at a time uses the session and a
// list one call reads is never removed by another:
//   MetaSession session = factory->keepMetaSession(handle);
//   RWMutexLock::LockGuard call(session.callGuard());
//   uint64_t tables = session.listTables(connection, catalog, schema);

#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/agent/reply/MetaResultObject.h"
#include "app/korvessa2_0/core/handles/HandleMgr.h"
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "platform/kit/RWMutexLock.h"

class MetaResult;
class QVExpandDDLSettings;
class QVMgr;
class RHSAgent;

class MetaSessionImp : public HandleObjImp {
public:
    MetaSessionImp();
    void dump() override;
    RWMutexLock& callGuard() { return callGuard_; }

    // --- agent connections
    HandleMgr& connections() { return connections_; }

    // --- result lists
    HandleMgr& lists() { return lists_; }

private:
    RWMutexLock callGuard_;
    HandleMgr connections_;
    // Declared after the agents, so that the lists go first.
    HandleMgr lists_;
};

class MetaSession : public HandleObj {
public:
    MetaSession();
    MetaSession(const MetaSession& other) = default;
    MetaSession& operator=(const MetaSession& other) = default;
    void dump() override;

    // Serialises the calls on this session.
    RWMutexLock& callGuard() const { return static_cast<MetaSessionImp&>(body()).callGuard(); }

    // --- agent connections
    // A new "meta" agent for the manager, neither started nor logged on. A
    // full table deletes it and throws HandleMgrNoMoreHandles.
    uint64_t newConnection(const QVMgr& manager);
    // Deletes the agent when the handle names one (the table logs otherwise).
    void removeConnection(uint64_t handle);
    bool isConnection(uint64_t handle) const;
    // The agent; an unknown handle throws MetaSessionBadConnHandle.
    RHSAgent& _getAgent(uint64_t handle) const;
    bool startAgent(uint64_t handle);
    bool logon(uint64_t handle, const char* user, const char* password, bool isSource);

    // --- result lists
    // The agent's manager host and port.
    std::string getMgrName(uint64_t handle) const;
    uint16_t getMgrPort(uint64_t handle) const;
    // Listings: the handle of a new list, or all ones when the request failed.
    // A full list table deletes the list and throws HandleMgrNoMoreHandles.
    uint64_t listCatalogs(uint64_t handle);
    uint64_t listSchemas(uint64_t handle, const char* catalog);
    uint64_t listTables(uint64_t handle, const char* catalog, const char* schema);
    // A table's columns and unique indices, read as the source side.
    uint64_t listColumns(uint64_t handle, const char* catalog, const char* schema, const char* table,
                         const QVExpandDDLSettings* settings);
    uint64_t listUniqueIndices(uint64_t handle, const char* catalog, const char* schema, const char* table,
                               const QVExpandDDLSettings* settings);
    // The list's next items, at most count (columns and indices: all of them).
    std::vector<MetaResultObject> getNext(uint64_t listHandle, int count);
    // Takes the result over; null gives all ones. A full table deletes the
    // result and throws HandleMgrNoMoreHandles.
    uint64_t addList(MetaResult* result);
    // True when the handle names a live entry of the list table, of any kind
    // (a result or a definition list).
    bool isList(uint64_t listHandle) const;
    // The result list; an unknown handle, or one naming a definition list,
    // throws MetaSessionBadListHandle.
    MetaResult& _getResult(uint64_t listHandle) const;
    // The entry of any kind; an unknown handle throws MetaSessionBadListHandle.
    HandleObj& getListObject(uint64_t listHandle) const;
    // Deletes the entry when the handle names one (the table logs otherwise).
    void removeList(uint64_t listHandle);
    // The same, but an unknown handle throws MetaSessionBadListHandle.
    void removeListHandle(uint64_t listHandle);

    // --- definition lists (connections, groups, profiles, jobs, user
    // preferences, favourites), kept in the same list table as the results
    // Takes the list over and returns its handle. A full table deletes the
    // list and throws HandleMgrNoMoreHandles.
    uint64_t addListHandle(HandleObj* list);
    // The same as isList.
    bool isListHandle(uint64_t listHandle) const;

    // --- the agent's error fields
    RHSError getLastError(uint64_t handle) const;
    const char* getLastErrorMessage(uint64_t handle) const;
    int getLastRemoteError(uint64_t handle) const;
    const char* getLastRemoteErrorMessage(uint64_t handle) const;
    void clearErrors(uint64_t handle);

private:
    // Enters a listing's result into the list table.
    uint64_t insertList(MetaResult* result);
    // The entry (or the result list); with a bad handle, logs
    // "<operation>(...) bad handle" (trace bit 0x4) and throws
    // MetaSessionBadListHandle.
    HandleObj& checkedEntry(uint64_t listHandle, const char* operation) const;
    MetaResult& checkedList(uint64_t listHandle, const char* operation) const;

    MetaSessionImp& imp() const { return static_cast<MetaSessionImp&>(body()); }
};
