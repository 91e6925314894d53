#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/handles/HandleMgr.h"
#include "app/korvessa2_0/core/handles/SecondsClock.h"
#include "platform/kit/RWMutexLock.h"

class HandleObj;

// A handle table whose objects are either kept (in use by a call) or idle;
// idle objects not touched for more than the idle time-out are deleted by the
// expiry pass `janitor`, which the housekeeper runs. Safe for concurrent calls.
// Objects leave the table under its locks but are deleted after both are let
// go: deleting one may take long (a metadata session hangs up its agents over
// the network), and other calls on the table must not wait for that.
class HandleMgrJanitor {
public:
    // An empty name becomes "un-named". `clock` gives the current second for
    // handles, access stamps and expiry (tests pass their own).
    HandleMgrJanitor(const char* name, int32_t idleTimeout, int32_t tableSize, bool verbose,
                     SecondsClock clock = systemSeconds);
    // A new, empty janitor with the same name, time-out, size, verbosity and clock.
    HandleMgrJanitor(const HandleMgrJanitor& other);
    ~HandleMgrJanitor();

    // Enters a new object, kept. A full table throws HandleMgrNoMoreHandles.
    uint64_t insert(HandleObj* obj);
    // Deletes the object and forgets the handle.
    void remove(uint64_t handle);
    // Deletes every object, kept or idle, whose owner (HandleObj::getOwner) is
    // `owner`, and forgets their handles; returns how many went. An owner of
    // 0 or all ones names nobody: nothing goes. A call that holds a copy of
    // such an object finishes with it; later keeps of its handle throw.
    size_t removeOwnedBy(uint64_t owner);
    // Resolves the handle and pins the object so that expiry spares it; throws
    // HandleMgrJanitorBadHandle when the handle names nothing.
    HandleObj* keep(uint64_t handle);
    // Unpins the object and stamps its last access time. False when the
    // handle names no object (any more).
    bool unkeep(uint64_t handle);
    // The expiry pass; returns the handles of the objects it deleted.
    std::vector<uint64_t> janitor();
    // Dumps every kept, then every idle object.
    void dump();

private:
    HandleMgrJanitor& operator=(const HandleMgrJanitor&) = delete;

    size_t keptSize();

    std::string name_;
    std::set<uint64_t> idle_;
    std::set<uint64_t> kept_;
    int32_t idleTimeout_;
    RWMutexLock setsLock_;
    RWMutexLock tableLock_;
    int32_t tableSize_;
    SecondsClock clock_;
    HandleMgr table_;
    bool verbose_;
};
