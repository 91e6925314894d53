/*
 * Keeps the pair counts of a job or group. comparePairStarted and comparePairDone each move one
 * pair, and cancel marks the item cancelled. Each method changes the counters under the body's
 * lock and takes a stamp after unlocking when the state or a time changed.
 */
#include "app/korvessa2_0/stats/handles/PairCountStatsHandleImp.h"

#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

bool PairCountStatsHandleImp::comparePairStarted()
{
    bool changed = false;
    {
        StatsHandleLock lock(*this);
        if (state_ == stateScheduled) {
            state_ = stateRunning;
            startTime_ = RWDateTime::now();
            changed = true;
        }
        // These counts move on every call, whatever the state. For example, with total 3 and
        // pending 3, the first start leaves pending 2, running 1, executed 1.
        counters_.pending -= 1;
        counters_.running += 1;
        counters_.executed += 1;
    }
    if (changed)
        notify();
    return true;
}

bool PairCountStatsHandleImp::comparePairDone(int32_t errors, uint64_t rowsOOS, bool cancelled)
{
    bool changed = false;
    {
        StatsHandleLock lock(*this);
        counters_.running -= 1;
        if (cancelled)
            counters_.cancelled += 1;
        else if (errors != 0)
            counters_.withErrors += 1;
        else if (rowsOOS != 0)
            counters_.withOOS += 1;
        else
            counters_.withNoOOS += 1;
        // With total 3, the third done ends the item. Its stop time is set even when the item is
        // cancelled, but only a running item becomes finished.
        if (counters_.ended() >= counters_.total) {
            stopTime_ = RWDateTime::now();
            if (state_ == stateRunning)
                state_ = stateFinished;
            changed = true;
        }
    }
    if (changed)
        notify();
    return true;
}

int32_t PairCountStatsHandleImp::cancel()
{
    int32_t previous;
    bool changed = false;
    {
        StatsHandleLock lock(*this);
        previous = state_;
        if (previous != stateFinished) {
            const RWDateTime now = RWDateTime::now();
            if (previous == stateScheduled)
                startTime_ = now;
            stopTime_ = now;
            state_ = stateCancelled;
            changed = true;
        }
    }
    if (changed)
        notify();
    return previous;
}

void PairCountStatsHandleImp::copyInto(PairCountStatsHandleImp& copy) const
{
    StatsHandleImp::copyInto(copy);
    copy.counters_ = counters_;
}
