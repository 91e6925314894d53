#pragma once

#include <cstdint>

#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "platform/kit/RWHandleBase.h"

// Handle of an object that clients name by a 64-bit handle. Copies share one
// body; every concrete subclass supplies dump, as a rule by forwarding to its
// body.
class HandleObj : public RWHandleBase {
public:
    // A fresh HandleObjImp body.
    HandleObj();
    // Adopts a body made by a subclass.
    explicit HandleObj(HandleObjImp* body);
    HandleObj(const HandleObj& other);
    HandleObj& operator=(const HandleObj& other);
    virtual ~HandleObj();

    virtual void dump() = 0;

    int32_t getKey() const { return body().getKey(); }
    void setKey(int32_t key) { body().setKey(key); }
    uint64_t getHandle() const { return body().getHandle(); }
    void setHandle(uint64_t handle) { body().setHandle(handle); }
    int64_t touch() { return body().touch(); }
    int64_t touch(int64_t now) { return body().touch(now); }
    int64_t getLastAccessTime() const { return body().getLastAccessTime(); }
    int64_t getCreationTime() const { return body().getCreationTime(); }
    uint64_t getOwner() const { return body().getOwner(); }
    void setOwner(uint64_t owner) { body().setOwner(owner); }

protected:
    HandleObjImp& body() const;
};
