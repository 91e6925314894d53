/*
 * A handle over a HandleMgrImp body: each public call forwards to the body, which does the work,
 * and copying and assignment keep RWHandleBase's own behaviour.
 */
#include "app/korvessa2_0/core/handles/HandleMgr.h"

#include "app/korvessa2_0/core/handles/HandleMgrImp.h"

HandleMgr::HandleMgr(int32_t size, const std::string& name, SecondsClock clock)
    : RWHandleBase(new HandleMgrImp(size, name, std::move(clock)))
{ }

HandleMgr::HandleMgr(const HandleMgr& other) = default;

HandleMgr& HandleMgr::operator=(const HandleMgr& other) = default;

HandleMgr::~HandleMgr() = default;

uint64_t HandleMgr::insert(HandleObj* obj)
{
    return body().insert(obj);
}

HandleObj* HandleMgr::lookup(uint64_t handle) const
{
    return body().lookup(handle);
}

void HandleMgr::remove(uint64_t handle)
{
    body().remove(handle);
}

HandleObj* HandleMgr::take(uint64_t handle)
{
    return body().take(handle);
}

int32_t HandleMgr::size() const
{
    return body().size();
}

void HandleMgr::dumpAll()
{
    body().dumpAll();
}

HandleMgrImp& HandleMgr::body() const
{
    // The downcast holds because every HandleMgr starts from the constructor that installs a
    // HandleMgrImp as its body.
    return static_cast<HandleMgrImp&>(RWHandleBase::body());
}
