#pragma once
// The body of every live statistics item (a job, a group or a compare pair):
// its run id, name, times, kind, state and change stamp. The plain body has a
// lock that does nothing (snapshots); the running bodies lock a critical
// section (RunningStatsHandleImp).

#include <atomic>
#include <cstdint>
#include <string>

#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/handles/StatsCounter.h"
#include "app/korvessa2_0/stats/handles/StatsCounters.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class StatsHandleImp : public RWBodyBase {
public:
    // Kinds.
    enum Kind { kindJob = 0, kindGroup = 1, kindComparePair = 2 };
    // States.
    enum State { stateUnset = 0, stateScheduled = 1, stateCancelled = 2, stateRunning = 3, stateFinished = 4 };

    // A job body starts at the current time; group and pair bodies have no
    // start time until they start.
    StatsHandleImp(uint32_t jobRunId, const std::string& name, int32_t kind, uint32_t groupNum,
                   uint32_t comparePairNum);
    ~StatsHandleImp() override = default;

    // The item's lock (nothing on a plain body).
    virtual void acquire() { }
    virtual void release() { }
    virtual StatsCounters* stats() { return nullptr; }
    virtual const StatsCounters* stats() const { return nullptr; }
    virtual bool isIncomplete() const { return false; }
    // A new plain body holding a copy of this one's fields and counters, stamp
    // 0. The caller holds this body's lock.
    virtual StatsHandleImp* snapshot() const;

    const RunID& runId() const { return runId_; }
    const std::string& name() const { return name_; }
    int32_t kind() const { return kind_; }

    // Unlocked. One discipline for the times and the state of a running
    // item: they are read and written only under the item's lock (inside the
    // update operations, under StatsHandleLock, or by the statistics manager
    // while it copies the item), since a cancel may change them from another
    // thread at any time until the item finished. A snapshot body has no
    // other user.
    RWDateTime getStartTime() const { return startTime_; }
    void setStartTime(const RWDateTime& time) { startTime_ = time; }
    RWDateTime getStopTime() const { return stopTime_; }
    void setStopTime(const RWDateTime& time) { stopTime_ = time; }
    int32_t getState() const { return state_; }
    void setState(int32_t state) { state_ = state; }

    // The change stamp: written by the statistics manager (nextStamp, addJob)
    // and read by readers under this item's lock; one atomic 64-bit value.
    uint64_t getStamp() const { return stamp_.load(std::memory_order_acquire); }
    void setStamp(uint64_t stamp) { stamp_.store(stamp, std::memory_order_release); }
    std::atomic<uint64_t>* stampField() { return &stamp_; }

protected:
    // Copies the times and the state into a snapshot body.
    void copyInto(StatsHandleImp& copy) const;
    // Takes a new change stamp; called after the lock was released, and only
    // when a state or time changed.
    void notify();

    RWDateTime startTime_;
    RWDateTime stopTime_;
    StatsCounter<int32_t> state_{stateUnset};

private:
    std::atomic<uint64_t> stamp_{0};
    const RunID runId_;
    const std::string name_;
    const int32_t kind_;
};
