/*
 * Forwards the job and group operations to the shared body, which each constructor ensures is a
 * PairCountStatsHandleImp. The body's own methods do the locking. acquire and release lock only
 * running bodies, because a plain body's lock does nothing.
 */
#include "app/korvessa2_0/stats/handles/PairCountStatsHandle.h"

#include "app/korvessa2_0/stats/handles/PairCountStatsHandleImp.h"

PairCountStatsHandle::PairCountStatsHandle(PairCountStatsHandleImp* body) : StatsHandle(body)
{ }

PairCountStatsHandleImp& PairCountStatsHandle::pairCountImp() const
{
    return static_cast<PairCountStatsHandleImp&>(imp());
}

JobStatsCounters* PairCountStatsHandle::stats()
{
    return pairCountImp().stats();
}

const JobStatsCounters* PairCountStatsHandle::stats() const
{
    // The const cast selects the body's const stats overload.
    return static_cast<const PairCountStatsHandleImp&>(pairCountImp()).stats();
}

void PairCountStatsHandle::acquire()
{
    imp().acquire();
}

void PairCountStatsHandle::release()
{
    imp().release();
}

bool PairCountStatsHandle::comparePairStarted()
{
    return pairCountImp().comparePairStarted();
}

bool PairCountStatsHandle::comparePairDone(int32_t errors, uint64_t rowsOOS, bool cancelled)
{
    return pairCountImp().comparePairDone(errors, rowsOOS, cancelled);
}

int32_t PairCountStatsHandle::cancel()
{
    return pairCountImp().cancel();
}
