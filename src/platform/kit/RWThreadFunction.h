/*
 * Declares a thread handle whose body calls one function, built through make.
 */
#pragma once

#include <functional>

#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWThread.h"
#include "platform/kit/RWThreadAttribute.h"

// A thread that calls one function.
class RWThreadFunction : public RWThread {
public:
    RWThreadFunction();
    // The attribute is copied into the body, so later changes to the caller's attribute do not
    // reach the thread.
    static RWThreadFunction make(std::function<void()> function,
                                 const RWThreadAttribute& attribute = RWThreadAttribute());
    static RWThreadFunction make(const RWFunctor0& functor, const RWThreadAttribute& attribute = RWThreadAttribute());

private:
    // Private, so a body passed in here comes only from make.
    explicit RWThreadFunction(RWThreadImp* body);
};
