/*
 * Wraps a std::function in a reference-counted body. Copies of a functor share that body, and
 * calling an empty handle or an empty function does nothing.
 */
#include "platform/kit/RWFunctor0.h"

namespace {

class RWFunctor0Imp : public RWBodyBase {
public:
    explicit RWFunctor0Imp(std::function<void()> function) : function_(std::move(function)) { }
    void call() const
    {
        if (function_)
            function_();
    }

private:
    std::function<void()> function_;
};

} // namespace

RWFunctor0::RWFunctor0() = default;

// A new body starts with zero references. The base constructor attaches it, which makes the count
// 1.
RWFunctor0::RWFunctor0(std::function<void()> function) : RWHandleBase(new RWFunctor0Imp(std::move(function)))
{ }

void RWFunctor0::operator()() const
{
    if (isValid())
        static_cast<const RWFunctor0Imp&>(body()).call();
}
