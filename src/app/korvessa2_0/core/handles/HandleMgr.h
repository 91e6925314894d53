#pragma once

#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/handles/SecondsClock.h"
#include "platform/kit/RWHandleBase.h"

class HandleMgrImp;
class HandleObj;

// A fixed-size table that issues 64-bit handles for objects, resolves them and
// deletes the objects it removes. Copies share one table; the last copy to go
// deletes every object still in it. Not safe for concurrent calls.
class HandleMgr : public RWHandleBase {
public:
    // `clock` gives the insertion second (tests pass their own).
    HandleMgr(int32_t size, const std::string& name, SecondsClock clock = systemSeconds);
    HandleMgr(const HandleMgr& other);
    HandleMgr& operator=(const HandleMgr& other);
    ~HandleMgr();

    // Takes ownership and returns the object's handle; all ones for a null
    // object. A full table throws HandleMgrNoMoreHandles and leaves the object
    // to the caller.
    uint64_t insert(HandleObj* obj);
    // The object the handle names, or null.
    HandleObj* lookup(uint64_t handle) const;
    // Deletes the named object and frees its slot; logs why when nothing matches.
    void remove(uint64_t handle);
    // Frees the slot as remove does but hands the object to the caller instead
    // of deleting it (null, logged as remove logs, when nothing matches), so
    // that a caller holding a lock can delete it after letting the lock go.
    HandleObj* take(uint64_t handle);
    // The number of slots, used or free.
    int32_t size() const;
    void dumpAll();

private:
    HandleMgrImp& body() const;
};
