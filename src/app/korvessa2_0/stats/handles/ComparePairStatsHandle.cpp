/*
 * Wraps a shared ComparePairStatsHandleImp body and forwards each call to it. The four-argument
 * constructor creates a new body; the others adopt a body that already exists. pairImp downcasts
 * the base body, so the handle must hold a compare-pair body before any pair method is called.
 * acquire and release go straight through the base body.
 */
#include "app/korvessa2_0/stats/handles/ComparePairStatsHandle.h"

#include "app/korvessa2_0/stats/handles/ComparePairStatsHandleImp.h"

ComparePairStatsHandle::ComparePairStatsHandle(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum,
                                               const std::string& name)
    : StatsHandle(new ComparePairStatsHandleImp(jobRunId, groupNum, comparePairNum, name))
{ }

ComparePairStatsHandle::ComparePairStatsHandle(ComparePairStatsHandleImp* body) : StatsHandle(body)
{ }

ComparePairStatsHandleImp& ComparePairStatsHandle::pairImp() const
{
    // The static_cast is not checked, so the body must really be a ComparePairStatsHandleImp; the
    // header's StatsHandle constructor leaves this to the caller.
    return static_cast<ComparePairStatsHandleImp&>(imp());
}

ComparePairStatsCounters* ComparePairStatsHandle::stats()
{
    return pairImp().stats();
}

const ComparePairStatsCounters* ComparePairStatsHandle::stats() const
{
    // Casting to a const reference picks the body's const stats overload, so a const handle hands
    // out read-only counters.
    return static_cast<const ComparePairStatsHandleImp&>(pairImp()).stats();
}

void ComparePairStatsHandle::acquire()
{
    imp().acquire();
}

void ComparePairStatsHandle::release()
{
    imp().release();
}

bool ComparePairStatsHandle::startPhase(int32_t bits)
{
    return pairImp().startPhase(bits);
}

bool ComparePairStatsHandle::addInitialCompareCounts(const InitialCompareDelta& delta)
{
    return pairImp().addInitialCompareCounts(delta);
}

bool ComparePairStatsHandle::addConfirmCounts(const COOSStatsDelta& delta)
{
    return pairImp().addConfirmCounts(delta);
}

bool ComparePairStatsHandle::done(int32_t errors, bool cancelled, int32_t bits)
{
    return pairImp().done(errors, cancelled, bits);
}

int32_t ComparePairStatsHandle::cancel()
{
    return pairImp().cancel();
}
