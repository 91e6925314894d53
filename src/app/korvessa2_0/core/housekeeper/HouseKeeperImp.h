#pragma once

#include <cstdint>
#include <vector>

#include "app/korvessa2_0/core/housekeeper/Janitor.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWFunctor0.h"
#include "platform/kit/RWMutexLock.h"

// Body of the housekeeper: the registered janitors, the tick counter and the
// loop's state, all guarded by one lock.
class HouseKeeperImp : public RWBodyBase {
public:
    enum State { IDLE = 0, STARTED = 1, RUNNING = 2, STOP_REQUESTED = 3 };

    explicit HouseKeeperImp(int32_t tickSeconds);
    ~HouseKeeperImp();

    void start();
    void go();
    void stop();
    void add(const RWFunctor0& functor, int32_t interval);
    void remove(const RWFunctor0& functor);
    // The housekeeper loop; returns when the housekeeper stops.
    void run();

private:
    HouseKeeperImp(const HouseKeeperImp&) = delete;
    HouseKeeperImp& operator=(const HouseKeeperImp&) = delete;

    // Runs one janitor without the lock and records its run.
    void runJanitor(const Janitor& janitor, uint64_t tick);
    void recordRun(const Janitor& janitor, uint64_t tick);

    std::vector<Janitor> janitors_;
    uint64_t tick_ = 0;
    int32_t tickSeconds_;
    RWMutexLock lock_;
    RWCondition startStop_;
    RWCondition janitorDone_;
    int32_t state_ = IDLE;
    std::vector<Janitor> work_;
};
