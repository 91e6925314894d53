#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/handles/SecondsClock.h"
#include "platform/kit/RWBodyBase.h"

class HandleObj;

// Body of a handle table: a fixed array of object pointers (null = free) and
// a stack of free slots. Owns the objects it holds. Not locked: callers
// serialise every call.
class HandleMgrImp : public RWBodyBase {
public:
    HandleMgrImp(int32_t size, const std::string& name, SecondsClock clock);
    ~HandleMgrImp();

    uint64_t insert(HandleObj* obj);
    HandleObj* lookup(uint64_t handle) const;
    void remove(uint64_t handle);
    HandleObj* take(uint64_t handle);
    int32_t size() const { return static_cast<int32_t>(table_.size()); }
    void dumpAll();
    const std::string& name() const { return name_; }

private:
    HandleMgrImp(const HandleMgrImp&) = delete;
    HandleMgrImp& operator=(const HandleMgrImp&) = delete;

    // The key of an object inserted now: the current second, or one more than
    // the last key when that second was used already, so a handle value is
    // never issued twice by one table.
    uint32_t nextKey();

    std::vector<HandleObj*> table_;
    std::vector<int32_t> freeSlots_; // top of the stack at the back
    std::string name_;
    SecondsClock clock_;
    uint32_t lastKey_ = 0;
    bool keyIssued_ = false;
};
