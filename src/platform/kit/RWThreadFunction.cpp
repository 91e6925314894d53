/*
 * Builds thread handles around a new RWThreadImp body; make creates the body but does not start
 * it.
 */
#include "platform/kit/RWThreadFunction.h"

RWThreadFunction::RWThreadFunction() = default;

RWThreadFunction::RWThreadFunction(RWThreadImp* body) : RWThread(body)
{ }

RWThreadFunction RWThreadFunction::make(std::function<void()> function, const RWThreadAttribute& attribute)
{
    return RWThreadFunction(new RWThreadImp(std::move(function), attribute));
}

RWThreadFunction RWThreadFunction::make(const RWFunctor0& functor, const RWThreadAttribute& attribute)
{
    // The functor is copied into the lambda, so the body keeps its own copy, not the caller's
    // object.
    return make([functor] { functor(); }, attribute);
}
