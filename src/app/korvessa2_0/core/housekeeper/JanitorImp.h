#pragma once

#include <cstdint>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWFunctor0.h"

// Body of a janitor. Its fields are guarded by the housekeeper's lock.
class JanitorImp : public RWBodyBase {
public:
    JanitorImp(const RWFunctor0& functor, int32_t interval);

    RWFunctor0 functor;
    int64_t lastRun = 0;
    int32_t interval;
    bool due = false; // also "running"
    int32_t waiters = 0; // removers waiting for a run to end
};
