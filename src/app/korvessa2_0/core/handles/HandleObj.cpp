/*
 * Wraps a shared HandleObjImp body, so that all copies of a handle see one key, handle, owner and
 * set of timestamps.
 */
#include "app/korvessa2_0/core/handles/HandleObj.h"

HandleObj::HandleObj() : RWHandleBase(new HandleObjImp)
{ }

HandleObj::HandleObj(HandleObjImp* body) : RWHandleBase(body)
{ }

HandleObj::HandleObj(const HandleObj& other) = default;

HandleObj& HandleObj::operator=(const HandleObj& other) = default;

HandleObj::~HandleObj() = default;

HandleObjImp& HandleObj::body() const
{
    // Both constructors install a HandleObjImp or a subclass of it, which is what makes this cast
    // hold.
    return static_cast<HandleObjImp&>(RWHandleBase::body());
}
