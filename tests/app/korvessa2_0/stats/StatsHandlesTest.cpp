// Live statistics handles: the arithmetic of every update, the states they
// lead to, snapshots and the stamps a change takes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/korvessa2_0/stats/handles/ComparePairStatsHandle.h"
#include "app/korvessa2_0/stats/handles/GroupStatsHandle.h"
#include "app/korvessa2_0/stats/handles/JobStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningGroupStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningJobStatsHandle.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"

namespace {

using C = ComparePairStatsCounters;

// The 36 64-bit counters of a compare pair's record, numbered from 1.
uint64_t field(const C& c, int number)
{
    // The order of this table fixes the numbers the expected tables below use: comparisonsExecuted
    // is 1 and inSyncBeforeCOOSBytes is 36. A number outside 1 to 36 indexes past the array.
    const StatsCounter<uint64_t>* const fields[] = {
        &c.comparisonsExecuted,
        &c.rowsOOS,
        &c.rowsFromSource,
        &c.rowsFromTarget,
        &c.rowsIntoSourceSort,
        &c.rowsIntoTargetSort,
        &c.bytesFromSource,
        &c.bytesFromTarget,
        &c.bytesIntoSourceSort,
        &c.bytesIntoTargetSort,
        &c.deletesOOSBeforeCOOS,
        &c.insertsOOSBeforeCOOS,
        &c.updatesOOSBeforeCOOS,
        &c.deletesOOSBeforeCOOSBytes,
        &c.insertsOOSBeforeCOOSBytes,
        &c.updatesOOSBeforeCOOSBytes,
        &c.insertsOOS,
        &c.deletesOOS,
        &c.updatesOOS,
        &c.insertsOOSBytes,
        &c.deletesOOSBytes,
        &c.updatesOOSBytes,
        &c.deletesInSyncAfterInFlight,
        &c.insertsInSyncAfterInFlight,
        &c.updatesInSyncAfterInFlight,
        &c.deletesInSyncAfterInFlightBytes,
        &c.insertsInSyncAfterInFlightBytes,
        &c.updatesInSyncAfterInFlightBytes,
        &c.deletesStillChanging,
        &c.insertsStillChanging,
        &c.updatesStillChanging,
        &c.deletesStillChangingBytes,
        &c.insertsStillChangingBytes,
        &c.updatesStillChangingBytes,
        &c.inSyncBeforeCOOS,
        &c.inSyncBeforeCOOSBytes,
    };
    return fields[number - 1]->load();
}

// Builds run 7, group 1, pair 1 and puts it in state 1, the scheduled state that the phase cases
// start from.
RunningComparePairStatsHandle scheduledPair()
{
    RunningComparePairStatsHandle pair(7, 1, 1, "pair");
    pair.setState(1);
    return pair;
}

TEST(StatsHandles, InitialCompareCountsLandOnTheirFields)
{
    RunningComparePairStatsHandle pair = scheduledPair();
    InitialCompareDelta delta;
    delta.updates = 1;
    delta.inserts = 2;
    delta.deletes = 3;
    delta.updateBytes = 10;
    delta.insertBytes = 20;
    delta.deleteBytes = 30;
    delta.matches = 4;
    delta.matchBytes = 40;
    // comparisonsExecuted is 10, from 1 + 2 + 3 out-of-sync rows plus 4 matches, and rowsOOS is 6.
    // Each kind goes to its BeforeCOOS counter with its bytes, and matches go to inSyncBeforeCOOS.
    // Every other field stays 0.
    EXPECT_TRUE(pair.addInitialCompareCounts(delta));

    const struct {
        int field;
        uint64_t value;
    } expected[] = {{1, 10}, {2, 6}, {11, 3}, {12, 2}, {13, 1}, {14, 30}, {15, 20}, {16, 10}, {35, 4}, {36, 40}};
    // Index 0 is unused, so the vector is indexed by field number.
    std::vector<uint64_t> want(37, 0);
    for (const auto& e : expected)
        want[e.field] = e.value;
    for (int f = 1; f <= 36; ++f)
        EXPECT_EQ(want[f], field(*pair.stats(), f)) << "field " << f;

    // A second batch adds, and sums wrap modulo 2^64.
    InitialCompareDelta wrap;
    // Only matches is set. comparisonsExecuted becomes 10 + (2^64 - 1), which wraps to 9, and
    // inSyncBeforeCOOS becomes 4 + (2^64 - 1), which wraps to 3.
    wrap.matches = UINT64_MAX;
    pair.addInitialCompareCounts(wrap);
    EXPECT_EQ(9u, pair.stats()->comparisonsExecuted.load());
    EXPECT_EQ(3u, pair.stats()->inSyncBeforeCOOS.load());
    EXPECT_EQ(1u, pair.getState()) << "counts alone change no state";
    EXPECT_EQ(0u, pair.getStamp()) << "counts alone take no stamp";
}

TEST(StatsHandles, ConfirmCountsLandOnTheirFields)
{
    RunningComparePairStatsHandle pair = scheduledPair();
    COOSStatsDelta delta;
    // Each counter gets its position plus one, 1 to 18, so the table below shows which field each
    // value lands on.
    uint64_t* const counters[] = {
        &delta.nowInSyncUpdates,      &delta.nowInSyncInserts,      &delta.nowInSyncDeletes,
        &delta.nowInSyncUpdateBytes,  &delta.nowInSyncInsertBytes,  &delta.nowInSyncDeleteBytes,
        &delta.persistentUpdates,     &delta.persistentInserts,     &delta.persistentDeletes,
        &delta.persistentUpdateBytes, &delta.persistentInsertBytes, &delta.persistentDeleteBytes,
        &delta.inFlightUpdates,       &delta.inFlightInserts,       &delta.inFlightDeletes,
        &delta.inFlightUpdateBytes,   &delta.inFlightInsertBytes,   &delta.inFlightDeleteBytes,
    };
    for (int i = 0; i < 18; ++i)
        *counters[i] = static_cast<uint64_t>(i + 1);
    EXPECT_TRUE(pair.addConfirmCounts(delta));

    // Now-in-sync counts land on the InSyncAfterInFlight fields, persistent ones on the plain OOS
    // fields and in-flight ones on the StillChanging fields, each kind on its own counter. Fields
    // 1 and 2 stay 0, so confirm counts add no comparisons and no out-of-sync rows.
    const int fields[] = {25, 24, 23, 28, 27, 26, 19, 17, 18, 22, 20, 21, 31, 30, 29, 34, 33, 32};
    std::vector<uint64_t> want(37, 0);
    for (int i = 0; i < 18; ++i)
        want[fields[i]] = static_cast<uint64_t>(i + 1);
    for (int f = 1; f <= 36; ++f)
        EXPECT_EQ(want[f], field(*pair.stats(), f)) << "field " << f;
}

// done, startPhase and cancel on a compare pair, as sequences of steps.
TEST(StatsHandles, ComparePairPhasesAndStates)
{
    // A step is one call on the pair and the value that call must return.
    struct Step {
        std::function<int64_t(ComparePairStatsHandle&)> call;
        int64_t answer;
    };
    // In these cases done returns 1 when it ends the pair's last open phase, or ends a pair that
    // never started a phase. It returns 0 while another started phase is still open.
    auto done = [](int32_t errors, bool cancelled, int32_t bits) {
        return [=](ComparePairStatsHandle& p) -> int64_t { return p.done(errors, cancelled, bits); };
    };
    auto startPhase = [](int32_t bits) {
        return [=](ComparePairStatsHandle& p) -> int64_t { return p.startPhase(bits); };
    };
    // cancel returns the state the item held before the call: 1 for a scheduled pair, or 3 for a
    // running one, which it leaves unchanged.
    auto cancel = [](ComparePairStatsHandle& p) -> int64_t { return p.cancel(); };
    // Each case gives its steps, then the expected state, error count, phaseBits, cancelled flag
    // and whether the start and stop times are set. In the several-phases case, the two errors add
    // up to 2, and the cancelled done of phase 2 leaves the pair in state 2 once phase 4 closes.
    const struct {
        const char* name;
        std::vector<Step> steps;
        int32_t state, errors;
        uint32_t phaseBits;
        bool cancelled, started, stopped;
    } cases[] = {
        {"ends while initializing", {{done(0, false, 2), 1}}, 4, 0, 9, false, true, true},
        {"ends cancelled while initializing", {{done(3, true, 2), 1}}, 2, 0, 9, false, true, true},
        {"done with a bit not set", {{startPhase(2), 1}, {done(1, false, 4), 0}}, 3, 0, 2, false, true, false},
        {"initial compare then done", {{startPhase(2), 1}, {done(2, false, 2), 1}}, 4, 2, 8, false, true, true},
        {"cancelled while scheduled, then run and ended cancelled",
         {{cancel, 1}, {startPhase(2), 1}, {done(0, true, 2), 1}},
         2,
         0,
         8,
         true,
         true,
         true},
        {"cancelled while scheduled stays out of its phases", {{cancel, 1}}, 2, 0, 1, false, true, true},
        {"cancel of a running pair changes nothing", {{startPhase(2), 1}, {cancel, 3}}, 3, 0, 2, false, true, false},
        {"several phases end one by one",
         {{startPhase(2), 1},
          {startPhase(16), 1},
          {done(0, false, 16), 0},
          {startPhase(4), 1},
          {done(1, true, 2), 0},
          {done(1, false, 4), 1}},
         2,
         2,
         8,
         true,
         true,
         true},
        {"a finished pair takes no new phase",
         {{startPhase(2), 1}, {done(0, false, 2), 1}, {startPhase(4), 1}},
         4,
         0,
         8,
         false,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh scheduled pair, so no case sees another case's steps.
        ComparePairStatsHandle pair = scheduledPair();
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(c.steps[i].answer, c.steps[i].call(pair)) << "step " << i;
        EXPECT_EQ(c.state, pair.getState());
        EXPECT_EQ(c.errors, pair.stats()->errors.load());
        EXPECT_EQ(c.phaseBits, pair.stats()->phaseBits.load());
        EXPECT_EQ(c.cancelled, pair.stats()->cancelled.load());
        EXPECT_EQ(c.started, pair.getStartTime().isValid());
        EXPECT_EQ(c.stopped, pair.getStopTime().isValid());
        // The pair counts as incomplete exactly when bit 8 is absent from phaseBits.
        EXPECT_EQ(c.phaseBits & 8u ? false : true, pair.isIncomplete());
    }
}

// comparePairDone counts each pair once, by the first of cancelled, errors,
// out-of-sync rows, in sync.
TEST(StatsHandles, JobAndGroupCountEndedPairs)
{
    // Each case is one ended pair's errors, out-of-sync rows and cancelled flag, plus the single
    // outcome counter it must raise. Cancelled wins over errors, and errors win over out-of-sync
    // rows.
    const struct {
        int32_t errors;
        uint64_t rowsOOS;
        bool cancelled;
        int32_t withErrors, withOOS, withNoOOS, cancelledCount;
    } cases[] = {
        {1, 5, true, 0, 0, 0, 1},
        {2, 5, false, 1, 0, 0, 0},
        {0, 5, false, 0, 1, 0, 0},
        {0, 0, false, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        for (bool isJob : {true, false}) {
            // The same checks run on a job handle and on a group handle through their common
            // PairCountStatsHandle.
            PairCountStatsHandle item =
                isJob ? PairCountStatsHandle(RunningJobStatsHandle(3, "job")) : RunningGroupStatsHandle(3, 1, "g");
            item.setState(1);
            // Two pairs are pending, so ending one leaves the item running and incomplete.
            item.stats()->total = 2;
            item.stats()->pending = 2;
            // Starting a pair moves one count from pending to running and moves the item from
            // state 1 to 3.
            EXPECT_TRUE(item.comparePairStarted());
            EXPECT_EQ(3, item.getState());
            // Ending the pair moves that count from running to executed and raises one outcome
            // counter.
            EXPECT_TRUE(item.comparePairDone(c.errors, c.rowsOOS, c.cancelled));
            const JobStatsCounters& s = *item.stats();
            EXPECT_EQ(1, s.pending.load());
            EXPECT_EQ(0, s.running.load());
            EXPECT_EQ(1, s.executed.load());
            EXPECT_EQ(c.withErrors, s.withErrors.load());
            EXPECT_EQ(c.withOOS, s.withOOS.load());
            EXPECT_EQ(c.withNoOOS, s.withNoOOS.load());
            EXPECT_EQ(c.cancelledCount, s.cancelled.load());
            EXPECT_EQ(3, item.getState()) << "one of two pairs counted";
            EXPECT_TRUE(item.isIncomplete());
            EXPECT_FALSE(item.getStopTime().isValid());
        }
    }
}

TEST(StatsHandles, JobFinishesWithItsLastPairAndCancelSparesAFinishedJob)
{
    RunningJobStatsHandle job(3, "job");
    // A job's start time is set when the job is built, unlike the group's in the next test.
    EXPECT_TRUE(job.getStartTime().isValid()) << "a job starts at its construction";
    job.setState(1);
    job.stats()->total = 1;
    job.stats()->pending = 1;
    job.comparePairStarted();
    // The only pair ends, so the job ends with it: state 4, a stop time, and not incomplete.
    job.comparePairDone(0, 0, false);
    EXPECT_EQ(4, job.getState());
    EXPECT_TRUE(job.getStopTime().isValid());
    EXPECT_FALSE(job.isIncomplete());
    // Cancel on the ended job answers 4 and leaves the state as it is.
    EXPECT_EQ(4, job.cancel());
    EXPECT_EQ(4, job.getState());
}

TEST(StatsHandles, CancelledJobStaysCancelledWhenItsPairsEnd)
{
    RunningGroupStatsHandle group(3, 2, "group");
    EXPECT_FALSE(group.getStartTime().isValid()) << "a group has no start time until it starts";
    group.setState(1);
    group.stats()->total = 1;
    // Cancel of the scheduled group answers its old state 1, moves it to state 2 and sets its
    // start time.
    EXPECT_EQ(1, group.cancel());
    EXPECT_EQ(2, group.getState());
    EXPECT_TRUE(group.getStartTime().isValid());
    EXPECT_EQ(2, group.cancel()) << "a cancelled group answers its state";
    // The stop time is cleared so that the check below shows comparePairDone setting it again.
    group.setStopTime(RWDateTime());
    // The group's only pair ends cancelled, and the group stays in state 2 rather than moving to
    // 4.
    group.comparePairDone(0, 0, true);
    EXPECT_EQ(2, group.getState());
    EXPECT_TRUE(group.getStopTime().isValid()) << "the stop time is set again";
    EXPECT_FALSE(group.isIncomplete());
}

TEST(StatsHandles, SnapshotIsAPlainCopyThatKeepsItsValues)
{
    // Pair 3 of group 2 of run 9 gets a phase, counts, rows added under the lock and a stamp
    // before the copy is taken.
    RunningComparePairStatsHandle pair(9, 2, 3, "orders");
    pair.setState(1);
    pair.startPhase(2);
    InitialCompareDelta delta;
    delta.inserts = 5;
    pair.addInitialCompareCounts(delta);
    {
        StatsHandleLock lock(pair);
        pair.stats()->rowsFromSource += 100;
    }
    pair.setStamp(42);

    StatsHandle copy;
    {
        StatsHandleLock lock(pair);
        // The copy is taken under the lock, as the readers take theirs. Changes made after this
        // block must not reach the copy.
        copy = pair.snapshot();
    }
    // A second 5 inserts and the done give the live pair rowsOOS 10 and state 4, while the
    // snapshot keeps 5 and 3.
    pair.addInitialCompareCounts(delta);
    pair.done(0, false, 2);

    ComparePairStatsHandle snapshot(copy);
    EXPECT_FALSE(pair == snapshot) << "a snapshot has a body of its own";
    EXPECT_EQ(RunID(9, 2, 3), snapshot.getRunId());
    EXPECT_EQ("orders", snapshot.getName());
    EXPECT_EQ(2, snapshot.getKind());
    EXPECT_EQ(3, snapshot.getState());
    // The stamp is not carried into the copy: the pair has 42 and the snapshot 0.
    EXPECT_EQ(0u, snapshot.getStamp());
    EXPECT_EQ(5u, snapshot.stats()->rowsOOS.load());
    EXPECT_EQ(100u, snapshot.stats()->rowsFromSource.load());
    EXPECT_EQ(2u, snapshot.stats()->phaseBits.load());
    EXPECT_TRUE(snapshot.getStartTime().isValid());
    EXPECT_FALSE(snapshot.getStopTime().isValid());
    // Copies of every kind keep their own record.
    StatsHandle base(9, "base", 1, 2, 0);
    EXPECT_EQ(nullptr, base.stats());
    EXPECT_EQ(RunID(9, 2, 0), base.snapshot().getRunId());
    JobStatsHandle job(9, "job");
    job.stats()->id = 77;
    EXPECT_EQ(77, JobStatsHandle(job.snapshot()).stats()->id.load());
    GroupStatsHandle group(9, 4, "group");
    EXPECT_EQ(RunID(9, 4, 0), group.snapshot().getRunId());
    EXPECT_EQ(1, group.snapshot().getKind());
}

TEST(StatsHandles, StateChangesTakeStampsAfterTheLockIsReleased)
{
    StatsMgr* manager = StatsMgr::instance(5000);
    RunningComparePairStatsHandle pair = scheduledPair();
    const uint64_t before = manager->currentStamp();
    // startPhase moves the pair from state 1 to 3 and sets its start time, so it draws the
    // manager's next stamp.
    pair.startPhase(2);
    EXPECT_EQ(before + 1, pair.getStamp());
    pair.startPhase(4);
    EXPECT_EQ(before + 1, pair.getStamp()) << "adding a phase changes no state or time";
    // done for phase 16, which was never started, returns false and takes no stamp.
    EXPECT_FALSE(pair.done(0, false, 16));
    EXPECT_EQ(before + 1, pair.getStamp());
    EXPECT_FALSE(pair.done(0, false, 2));
    // Phase 2 has ended and phase 4 is the last open one, so the pair ends and draws before + 2.
    // That is now also the manager's current stamp.
    EXPECT_TRUE(pair.done(0, false, 4));
    EXPECT_EQ(before + 2, pair.getStamp());
    EXPECT_EQ(before + 2, manager->currentStamp());
    StatsMgr::destroyInstance();
}

} // namespace
