#pragma once
// A client's metadata session. Copies share one body, so a call that holds a
// copy keeps the session alive even when another call deletes it from the
// factory meanwhile. Calls on one session run one after the other: the
// service frame holds the session's call guard for the whole call.

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "platform/kit/RWMutexLock.h"

class MetaSessionImp : public HandleObjImp {
public:
    void dump() override;
    RWMutexLock& callGuard() { return callGuard_; }

private:
    RWMutexLock callGuard_;
};

class MetaSession : public HandleObj {
public:
    MetaSession();
    MetaSession(const MetaSession& other) = default;
    MetaSession& operator=(const MetaSession& other) = default;
    void dump() override;

    // Serialises the calls on this session.
    RWMutexLock& callGuard() const { return static_cast<MetaSessionImp&>(body()).callGuard(); }
};
