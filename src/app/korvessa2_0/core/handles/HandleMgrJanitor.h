#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/korvessa2_0/core/handles/HandleMgr.h"
#include "app/korvessa2_0/core/handles/SecondsClock.h"
#include "platform/kit/RWMutexLock.h"

class HandleObj;

// A handle table whose objects are either kept (in use by a call) or idle;
// idle objects not touched for more than the idle time-out are deleted by the
// expiry pass `janitor`, which the housekeeper runs. Safe for concurrent calls.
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
    // Resolves the handle and pins the object so that expiry spares it; throws
    // HandleMgrJanitorBadHandle when the handle names nothing.
    HandleObj* keep(uint64_t handle);
    // Unpins the object and stamps its last access time.
    void unkeep(uint64_t handle);
    // The expiry pass.
    void janitor();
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
