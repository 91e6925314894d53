#pragma once

#include <functional>

#include "platform/kit/RWHandleBase.h"

// A callable without arguments and result, held by handle. Two functors are
// equal when they share one body (identity, not what they call).
class RWFunctor0 : public RWHandleBase {
public:
    RWFunctor0();
    explicit RWFunctor0(std::function<void()> function);

    // Calls the function; an empty functor does nothing.
    void operator()() const;
};
