/*
 * Forwards each handle call to the shared StatsHandleImp body, with no locking of its own. The
 * constructors only ever install StatsHandleImp bodies, which lets imp() cast the stored body
 * down. snapshot wraps the body's new plain copy in a fresh handle, which therefore shares nothing
 * with this one.
 */
#include "app/korvessa2_0/stats/handles/StatsHandle.h"

#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"

StatsHandle::StatsHandle(uint32_t jobRunId, const std::string& name, int32_t kind, uint32_t groupNum,
                         uint32_t comparePairNum)
    : RWHandleBase(new StatsHandleImp(jobRunId, name, kind, groupNum, comparePairNum))
{ }

StatsHandle::StatsHandle(StatsHandleImp* body) : RWHandleBase(body)
{ }

StatsHandleImp& StatsHandle::imp() const
{
    return static_cast<StatsHandleImp&>(body());
}

StatsCounters* StatsHandle::stats()
{
    return imp().stats();
}

const StatsCounters* StatsHandle::stats() const
{
    // Casting to const picks the body's const stats overload.
    return static_cast<const StatsHandleImp&>(imp()).stats();
}

bool StatsHandle::isIncomplete() const
{
    return imp().isIncomplete();
}

StatsHandle StatsHandle::snapshot() const
{
    // The body's virtual snapshot makes a copy of the right kind. For example, a running pair
    // gives a plain ComparePairStatsHandleImp.
    return StatsHandle(imp().snapshot());
}

RunID StatsHandle::getRunId() const
{
    return imp().runId();
}

std::string StatsHandle::getName() const
{
    return imp().name();
}

int32_t StatsHandle::getKind() const
{
    return imp().kind();
}

int32_t StatsHandle::getState() const
{
    return imp().getState();
}

void StatsHandle::setState(int32_t state)
{
    imp().setState(state);
}

RWDateTime StatsHandle::getStartTime() const
{
    return imp().getStartTime();
}

RWDateTime StatsHandle::getStopTime() const
{
    return imp().getStopTime();
}

void StatsHandle::setStartTime(const RWDateTime& time)
{
    imp().setStartTime(time);
}

void StatsHandle::setStopTime(const RWDateTime& time)
{
    imp().setStopTime(time);
}

uint64_t StatsHandle::getStamp() const
{
    return imp().getStamp();
}

void StatsHandle::setStamp(uint64_t stamp)
{
    imp().setStamp(stamp);
}
