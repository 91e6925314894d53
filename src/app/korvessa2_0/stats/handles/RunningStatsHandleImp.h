#pragma once
// The running form of a statistics body: the same body with a critical
// section, taken by every update, by StatsHandleLock and by the statistics
// manager while it stamps or copies the item. Snapshots of it are plain.

#include <string>

#include "app/korvessa2_0/stats/handles/ComparePairStatsHandleImp.h"
#include "app/korvessa2_0/stats/handles/GroupStatsHandleImp.h"
#include "app/korvessa2_0/stats/handles/JobStatsHandleImp.h"
#include "platform/kit/RWCriticalSection.h"

template <class Plain> class RunningStatsHandleImp : public Plain {
public:
    using Plain::Plain;
    void acquire() override { section_.acquire(); }
    void release() override { section_.release(); }

private:
    RWCriticalSection section_;
};

class RunningJobStatsHandleImp : public RunningStatsHandleImp<JobStatsHandleImp> {
public:
    using RunningStatsHandleImp<JobStatsHandleImp>::RunningStatsHandleImp;
};

class RunningGroupStatsHandleImp : public RunningStatsHandleImp<GroupStatsHandleImp> {
public:
    using RunningStatsHandleImp<GroupStatsHandleImp>::RunningStatsHandleImp;
};

class RunningComparePairStatsHandleImp : public RunningStatsHandleImp<ComparePairStatsHandleImp> {
public:
    using RunningStatsHandleImp<ComparePairStatsHandleImp>::RunningStatsHandleImp;
};
