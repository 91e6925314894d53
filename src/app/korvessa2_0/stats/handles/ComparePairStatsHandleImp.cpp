/*
 * Keeps the live counts and phase state of one compare pair. The first startPhase clears the
 * initializing bit, sets the start time and makes the pair running. Each done clears its ending
 * bits, and once no work phase is left the pair finishes. The two add methods fold batches of row
 * and byte counts into the counters under the body's lock and take no stamp. startPhase, done and
 * cancel take a stamp after unlocking, and only when the state or a time changed.
 */
#include "app/korvessa2_0/stats/handles/ComparePairStatsHandleImp.h"

#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {
using C = ComparePairStatsCounters;
}

// copyInto brings over the times and the state, the counters are copied through StatsCounter
// assignment, and the new body's stamp stays 0.
ComparePairStatsHandleImp* ComparePairStatsHandleImp::snapshot() const
{
    ComparePairStatsHandleImp* copy =
        new ComparePairStatsHandleImp(runId().getRunId(), runId().getGroupNum(), runId().getComparePairNum(), name());
    copyInto(*copy);
    copy->counters_ = counters_;
    return copy;
}

bool ComparePairStatsHandleImp::startPhase(int32_t bits)
{
    bool changed = false;
    {
        StatsHandleLock lock(*this);
        // Only the first call still finds the initializing bit, so only that call sets the start
        // time and makes the pair running. That call's bits are then always added.
        if (counters_.phaseBits & C::phaseInitializing) {
            counters_.phaseBits &= ~static_cast<uint32_t>(C::phaseInitializing);
            startTime_ = RWDateTime::now();
            state_ = stateRunning;
            changed = true;
        }
        if (state_ != stateFinished && state_ != stateCancelled)
            counters_.phaseBits |= static_cast<uint32_t>(bits);
    }
    if (changed)
        notify();
    return true;
}

// Sums wrap modulo 2^64.
bool ComparePairStatsHandleImp::addInitialCompareCounts(const InitialCompareDelta& d)
{
    // Summed before the lock so the critical section stays short. For example, 3 updates, 1
    // insert, 0 deletes and 10 matches add 4 to rowsOOS and 14 to comparisonsExecuted.
    const uint64_t oos = d.updates + d.inserts + d.deletes;
    StatsHandleLock lock(*this);
    counters_.comparisonsExecuted += oos + d.matches;
    counters_.inSyncBeforeCOOS += d.matches;
    counters_.inSyncBeforeCOOSBytes += d.matchBytes;
    counters_.deletesOOSBeforeCOOS += d.deletes;
    counters_.insertsOOSBeforeCOOS += d.inserts;
    counters_.updatesOOSBeforeCOOS += d.updates;
    counters_.deletesOOSBeforeCOOSBytes += d.deleteBytes;
    counters_.insertsOOSBeforeCOOSBytes += d.insertBytes;
    counters_.updatesOOSBeforeCOOSBytes += d.updateBytes;
    counters_.rowsOOS += oos;
    return true;
}

// Each row of a confirm batch lands in one of three outcomes (now in sync, persistently out of
// sync, or still changing), with a row and a byte counter per operation.
bool ComparePairStatsHandleImp::addConfirmCounts(const COOSStatsDelta& d)
{
    StatsHandleLock lock(*this);
    counters_.updatesInSyncAfterInFlight += d.nowInSyncUpdates;
    counters_.insertsInSyncAfterInFlight += d.nowInSyncInserts;
    counters_.deletesInSyncAfterInFlight += d.nowInSyncDeletes;
    counters_.updatesInSyncAfterInFlightBytes += d.nowInSyncUpdateBytes;
    counters_.insertsInSyncAfterInFlightBytes += d.nowInSyncInsertBytes;
    counters_.deletesInSyncAfterInFlightBytes += d.nowInSyncDeleteBytes;
    counters_.updatesOOS += d.persistentUpdates;
    counters_.insertsOOS += d.persistentInserts;
    counters_.deletesOOS += d.persistentDeletes;
    counters_.updatesOOSBytes += d.persistentUpdateBytes;
    counters_.insertsOOSBytes += d.persistentInsertBytes;
    counters_.deletesOOSBytes += d.persistentDeleteBytes;
    counters_.updatesStillChanging += d.inFlightUpdates;
    counters_.insertsStillChanging += d.inFlightInserts;
    counters_.deletesStillChanging += d.inFlightDeletes;
    counters_.updatesStillChangingBytes += d.inFlightUpdateBytes;
    counters_.insertsStillChangingBytes += d.inFlightInsertBytes;
    counters_.deletesStillChangingBytes += d.inFlightDeleteBytes;
    return true;
}

bool ComparePairStatsHandleImp::done(int32_t errors, bool cancelled, int32_t bits)
{
    bool finished = false;
    {
        StatsHandleLock lock(*this);
        const uint32_t phases = counters_.phaseBits;
        const uint32_t ending = static_cast<uint32_t>(bits);
        if (phases == C::phaseInitializing) {
            // No phase ever started: the errors and cancelled fields stay as
            // they are, and the job and group count the pair by them.
            counters_.phaseBits |= static_cast<uint32_t>(C::phaseFinished);
            const RWDateTime now = RWDateTime::now();
            startTime_ = now;
            stopTime_ = now;
            state_ = cancelled ? stateCancelled : stateFinished;
            finished = true;
        } else if (phases & ending) {
            counters_.errors += errors;
            counters_.phaseBits &= ~ending;
            if (cancelled && !counters_.cancelled)
                counters_.cancelled = true;
            if ((counters_.phaseBits & C::kWorkPhases) == 0) {
                counters_.phaseBits |= static_cast<uint32_t>(C::phaseFinished);
                stopTime_ = RWDateTime::now();
                state_ = counters_.cancelled ? stateCancelled : stateFinished;
                finished = true;
            }
        }
    }
    if (finished)
        notify();
    return finished;
}

int32_t ComparePairStatsHandleImp::cancel()
{
    int32_t previous;
    bool changed = false;
    {
        StatsHandleLock lock(*this);
        previous = state_;
        // Only a pair that has not started is cancelled, with equal start and stop times; a
        // running pair is left alone.
        if (previous == stateScheduled) {
            const RWDateTime now = RWDateTime::now();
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
