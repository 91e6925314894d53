/*
 * make() wraps a function in an RWRunnableFunctionImp whose run() calls it. Starting the handle
 * runs it through RWRunnableImp::start on the calling thread.
 */
#include "platform/kit/RWRunnableFunction.h"

namespace {

class RWRunnableFunctionImp : public RWRunnableImp {
public:
    explicit RWRunnableFunctionImp(std::function<void()> function) : function_(std::move(function)) { }

protected:
    void run() override
    {
        if (function_)
            function_();
    }

private:
    std::function<void()> function_;
};

} // namespace

RWRunnableFunction::RWRunnableFunction() = default;

RWRunnableFunction::RWRunnableFunction(RWRunnableImp* body) : RWRunnable(body)
{ }

RWRunnableFunction RWRunnableFunction::make(std::function<void()> function)
{
    return RWRunnableFunction(new RWRunnableFunctionImp(std::move(function)));
}

RWRunnableFunction RWRunnableFunction::make(const RWFunctor0& functor)
{
    // The lambda holds a copy of the functor handle, so the functor's body stays alive as long as
    // the runnable does.
    return make([functor] { functor(); });
}
