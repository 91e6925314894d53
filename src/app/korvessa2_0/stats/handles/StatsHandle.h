#pragma once
// Live statistics of one run item (a job, a group or a compare pair), shared
// between run execution, which updates them, and the statistics manager,
// which stamps them and hands snapshot copies to readers. Copies share one
// body; a handle of any class of the family made from another shares that
// one's body.
//
// Family: StatsHandle; JobStatsHandle, GroupStatsHandle and
// ComparePairStatsHandle (plain bodies: snapshots, no locking); their running
// forms RunningJobStatsHandle, RunningGroupStatsHandle and
// RunningComparePairStatsHandle (a critical section per body). The update
// operations lock their own body and, only when a state or time changed, take
// a change stamp after releasing it. Writers that change a counters record
// directly (through stats()) hold a StatsHandleLock on the handle and add
// whole batches at once, never single rows.

#include <cstdint>
#include <string>

#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/handles/StatsCounters.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class StatsHandleImp;

class StatsHandle : public RWHandleBase {
public:
    // An empty handle.
    StatsHandle() = default;
    // A plain body of the given kind, without counters.
    StatsHandle(uint32_t jobRunId, const std::string& name, int32_t kind, uint32_t groupNum, uint32_t comparePairNum);
    // Shares the body; a null body gives an empty handle.
    explicit StatsHandle(StatsHandleImp* body);
    StatsHandle(const StatsHandle& other) = default;
    StatsHandle& operator=(const StatsHandle& other) = default;
    ~StatsHandle() override = default;

    // The body's counters record (null for the base kind); valid while the
    // body lives.
    virtual StatsCounters* stats();
    virtual const StatsCounters* stats() const;
    virtual bool isIncomplete() const;
    // A plain copy of the item (fields and counters; stamp 0) in a new body.
    // The caller holds a StatsHandleLock on this handle.
    virtual StatsHandle snapshot() const;

    // Plain accessors: no locking and no stamp change. On a running handle
    // the times and the state are used only under a StatsHandleLock (see
    // StatsHandleImp).
    RunID getRunId() const;
    std::string getName() const;
    int32_t getKind() const;
    int32_t getState() const;
    void setState(int32_t state);
    RWDateTime getStartTime() const;
    RWDateTime getStopTime() const;
    void setStartTime(const RWDateTime& time);
    void setStopTime(const RWDateTime& time);
    uint64_t getStamp() const;
    void setStamp(uint64_t stamp);

protected:
    friend class StatsHandleLock;
    friend class StatsMgr;
    StatsHandleImp& imp() const;
};
