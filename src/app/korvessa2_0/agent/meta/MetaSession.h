#pragma once
// A client's metadata session. Copies share one body, so a call that holds a
// copy keeps the session alive even when another call deletes it from the
// factory meanwhile. Calls on one session run one after the other: the
// service frame holds the session's call guard for the whole call.
//
// The session owns its agents ("meta" RHSAgents, by 64-bit connection
// handle): removing a handle deletes its agent, which hangs up when started,
// and the session's last copy deletes every agent left.

#include <cstdint>

#include "app/korvessa2_0/core/handles/HandleMgr.h"
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "platform/kit/RWMutexLock.h"

class QVMgr;
class RHSAgent;

class MetaSessionImp : public HandleObjImp {
public:
    MetaSessionImp();
    void dump() override;
    RWMutexLock& callGuard() { return callGuard_; }

    // --- agent connections
    HandleMgr& connections() { return connections_; }

private:
    RWMutexLock callGuard_;
    HandleMgr connections_;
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

private:
    MetaSessionImp& imp() const { return static_cast<MetaSessionImp&>(body()); }
};
