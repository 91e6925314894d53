/*
 * Creates a janitor's shared JanitorImp body and gives typed access to it.
 */
#include "app/korvessa2_0/core/housekeeper/Janitor.h"

Janitor::Janitor(const RWFunctor0& functor, int32_t interval) : RWHandleBase(new JanitorImp(functor, interval))
{ }

JanitorImp& Janitor::body() const
{
    return static_cast<JanitorImp&>(RWHandleBase::body());
}
