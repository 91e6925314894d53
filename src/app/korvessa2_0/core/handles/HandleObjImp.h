#pragma once

#include <atomic>
#include <cstdint>

#include "platform/kit/RWBodyBase.h"

// Body of every object handed to clients by a 64-bit handle: the key and handle
// the object got from its table, and its creation and last access times.
class HandleObjImp : public RWBodyBase {
public:
    HandleObjImp();
    virtual ~HandleObjImp();

    // Logs the object's contents; subclasses say what they hold.
    virtual void dump();

    int32_t getKey() const { return key_; }
    void setKey(int32_t key) { key_ = key; }
    uint64_t getHandle() const { return handle_; }
    void setHandle(uint64_t handle) { handle_ = handle; }

    // Stamps the last access time with the current time (or with `now`) and
    // returns it.
    int64_t touch();
    int64_t touch(int64_t now);
    int64_t getLastAccessTime() const { return lastAccessTime_.load(); }
    int64_t getCreationTime() const { return creationTime_; }
    // The handle of the client session that made the object (0: none). Calls
    // of other sessions are refused as if the handle named nothing.
    uint64_t getOwner() const { return owner_.load(); }
    void setOwner(uint64_t owner) { owner_ = owner; }

private:
    HandleObjImp(const HandleObjImp&) = delete;
    HandleObjImp& operator=(const HandleObjImp&) = delete;

    int32_t key_;
    uint64_t handle_;
    // Stamped by callers on any thread while others read it.
    std::atomic<int64_t> lastAccessTime_;
    int64_t creationTime_;
    std::atomic<uint64_t> owner_{0};
};
