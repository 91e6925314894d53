#pragma once

#include <functional>

#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWRunnable.h"

// A runnable that calls one function in the thread that starts it, or on the
// pool thread that takes it from a pool's queue.
class RWRunnableFunction : public RWRunnable {
public:
    RWRunnableFunction();
    static RWRunnableFunction make(std::function<void()> function);
    static RWRunnableFunction make(const RWFunctor0& functor);

private:
    explicit RWRunnableFunction(RWRunnableImp* body);
};
