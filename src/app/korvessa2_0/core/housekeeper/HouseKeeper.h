#pragma once

#include <cstdint>

#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWHandleBase.h"

class HouseKeeperImp;

// Runs periodic clean-up work: counts ticks of a fixed length on the thread
// that calls `run` and, on each tick, runs the registered janitors that are
// due. Copies share one housekeeper.
class HouseKeeper : public RWHandleBase {
public:
    explicit HouseKeeper(int32_t tickSeconds);
    HouseKeeper(const HouseKeeper& other);
    HouseKeeper& operator=(const HouseKeeper& other);
    virtual ~HouseKeeper();

    // Throws HouseKeeperException when started already.
    void start();
    // Lets a loop that waits for its start go on.
    void go();
    // Asks the loop to end.
    void stop();
    // Registers a janitor unless one with the same functor is registered.
    void add(const RWFunctor0& functor, int32_t intervalTicks);
    // Unregisters the janitor with that functor, waiting for a run in progress.
    void remove(const RWFunctor0& functor);
    // The housekeeper loop; runs on the caller's thread until it stops.
    void run();

private:
    HouseKeeperImp& body() const;
};
