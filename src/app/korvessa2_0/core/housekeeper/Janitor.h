#pragma once

#include <cstdint>

#include "app/korvessa2_0/core/housekeeper/JanitorImp.h"
#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWFunctor0.h"

// Periodic clean-up work registered with the housekeeper: a functor without
// arguments and an interval in ticks. Copies share one body.
class Janitor : public RWHandleBase {
public:
    Janitor(const RWFunctor0& functor, int32_t interval);

    JanitorImp& body() const;
};
