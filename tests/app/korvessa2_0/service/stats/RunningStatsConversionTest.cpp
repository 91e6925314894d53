// Live statistics snapshots as the wire's running-statistics items: the
// phase, status and compare-status tables, and which attributes each kind
// carries.
#include <gtest/gtest.h>

#include "app/korvessa2_0/service/stats/RunningStatsConversion.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsHandle.h"
#include "app/korvessa2_0/stats/handles/GroupStatsHandle.h"
#include "app/korvessa2_0/stats/handles/JobStatsHandle.h"
#include "soapH.h"

namespace {

// State numbers that the tests pass to setState, runStatusOf and CompareStatusFacts.
enum { unset = 0, scheduled = 1, cancelled = 2, running = 3, finished = 4 };

class SoapContext {
public:
    SoapContext() : soap_(soap_new1(kServiceSoapMode)) { }
    ~SoapContext()
    {
        soap_destroy(soap_);
        soap_end(soap_);
        soap_free(soap_);
    }
    struct soap* get() { return soap_; }

private:
    struct soap* soap_;
};

// The single bits 1, 2 and 4 give the same number, 8 gives 6, and 16 gives 5. The pair 2 and 4 (6)
// gives 3, and 16 stays 5 when 2, or 2 and 4, are also set. Other combinations, such as 3, 10, 20,
// 24 and 31, give 0.
TEST(RunningStatsConversion, PhaseBitsMapToOnePhase)
{
    const struct {
        uint32_t bits;
        int32_t phase;
    } cases[] = {{0, 0},  {1, 1},  {2, 2}, {4, 4},  {6, 3},  {8, 6},  {16, 5},
                 {18, 5}, {22, 5}, {3, 0}, {10, 0}, {20, 0}, {24, 0}, {31, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(comparisonPhaseOf(c.bits), c.phase) << c.bits;
}

// Only cancelled depends on the incomplete flag: 2 when incomplete, 1 when not. Unset and
// scheduled give 0, running and finished give 3 and 4 either way, and the unlisted state 7 gives
// 0.
TEST(RunningStatsConversion, StateGivesRunStatus)
{
    const struct {
        int32_t state;
        bool incomplete;
        int32_t status;
    } cases[] = {{unset, true, 0},      {scheduled, true, 0}, {cancelled, true, 2},
                 {cancelled, false, 1}, {running, true, 3},   {running, false, 3},
                 {finished, false, 4},  {finished, true, 4},  {7, false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(runStatusOf(c.state, c.incomplete), c.status) << c.state << " " << c.incomplete;
}

// The facts are given positionally in field order, and the first field is true only for
// compare-pair rows. A failure is identified by its row index.
TEST(RunningStatsConversion, CompareStatusTakesTheFirstRuleThatApplies)
{
    const struct {
        CompareStatusFacts facts;
        int32_t status;
    } cases[] = {
        // jobs and groups
        {{false, cancelled, true, false, true, true}, 4},
        {{false, cancelled, false, false, true, true}, 3},
        {{false, scheduled, true, false, true, true}, 5},
        {{false, running, true, false, true, true}, 6},
        {{false, finished, false, false, true, true}, 2},
        {{false, finished, false, false, false, true}, 1},
        {{false, finished, false, false, false, false}, 0},
        // compare pairs
        {{true, cancelled, true, true, true, true}, 3},
        {{true, scheduled, true, false, false, false}, 5},
        {{true, running, true, false, true, true}, 6},
        {{true, running, true, true, false, false}, 4},
        {{true, finished, false, false, true, true}, 2},
        {{true, finished, false, false, false, true}, 1},
        {{true, finished, false, false, false, false}, 0},
    };
    int row = 0;
    for (const auto& c : cases)
        EXPECT_EQ(compareStatusOf(c.facts), c.status) << "row " << row++;
}

TEST(RunningStatsConversion, ComparePairCarriesRowCountersAndNoPairCounts)
{
    SoapContext soap;
    // The constructor arguments come back as run_id 12, group_num 2, compare_pair_num 3 and name
    // "p1".
    ComparePairStatsHandle pair(12, 2, 3, "p1");
    ComparePairStatsCounters& c = *pair.stats();
    c.id = 44;
    c.rowsOOS = 22;
    c.rowsFromSource = 10000;
    c.insertsOOS = 7;
    c.deletesStillChanging = 1;
    c.insertsStillChanging = 2;
    c.updatesStillChanging = 4;
    c.deletesStillChangingBytes = 10;
    c.insertsStillChangingBytes = 20;
    c.updatesStillChangingBytes = 40;
    c.inSyncBeforeCOOS = 5;
    c.inSyncBeforeCOOSBytes = 50;
    // Bits 8 map to phase 6 in the phase table, which is checked below as the finished phase.
    c.phaseBits = 8;
    pair.setState(finished);
    pair.setStartTime(RWDateTime::fromMilliseconds(1700000000000));
    pair.setStopTime(RWDateTime::fromMilliseconds(1700000005000));

    qv__RunningStats to;
    toSoapRunningStats(soap.get(), pair, to);
    EXPECT_EQ(to.run_id.run_id, 12);
    EXPECT_EQ(to.run_id.group_num, 2);
    EXPECT_EQ(to.run_id.compare_pair_num, 3);
    EXPECT_STREQ(to.name, "p1");
    EXPECT_EQ(to.id, 44);
    EXPECT_EQ(to.type, qvRunningStatsComparePair);
    EXPECT_EQ(to.status, qvRunStatusFinished);
    EXPECT_EQ(to.compare_status, qvCompareStatusOOS);
    ASSERT_NE(to.comparison_phase, nullptr);
    EXPECT_EQ(*to.comparison_phase, qvComparisonPhaseFinished);
    ASSERT_NE(to.num_rows_oos, nullptr);
    EXPECT_EQ(*to.num_rows_oos, 22u);
    EXPECT_EQ(*to.rows_from_source, 10000u);
    EXPECT_EQ(*to.inserts_OOS, 7u);
    // The updates figure is the sum of all three still-changing counters, 1 + 2 + 4 = 7, and the
    // bytes figure is 10 + 20 + 40 = 70.
    EXPECT_EQ(*to.updates_still_changing, 7u);
    EXPECT_EQ(*to.updates_still_changing_in_bytes, 70u);
    EXPECT_EQ(*to.insync_before_OOS, 5u);
    // inSyncBeforeCOOSBytes was set to 50, yet no bytes attribute is output.
    EXPECT_EQ(to.insync_before_OOS_in_bytes, nullptr);
    EXPECT_EQ(to.compare_pairs_total, nullptr);
    EXPECT_EQ(to.error, nullptr);
    ASSERT_NE(to.start_time, nullptr);
    ASSERT_NE(to.stop_time, nullptr);
    // The stop time is 1700000005 s, which falls on second 25.
    EXPECT_EQ(to.stop_time->tm_sec, 25);
}

// Start and stop times depend on state: the running job has a start but no stop, and the group,
// set straight to finished, has a stop but no start.
TEST(RunningStatsConversion, JobAndGroupCarryPairCountsAndTimesByState)
{
    SoapContext soap;
    JobStatsHandle job(12, "J");
    job.stats()->id = 3;
    job.stats()->total = 2;
    job.stats()->running = 2;
    job.setState(running);
    GroupStatsHandle group(12, 1, "G1");
    group.stats()->total = 2;
    group.stats()->withOOS = 1;
    group.stats()->withNoOOS = 1;
    group.setState(finished);

    qv__RunningStats to;
    toSoapRunningStats(soap.get(), job, to);
    EXPECT_EQ(to.type, qvRunningStatsJob);
    EXPECT_EQ(to.id, 3);
    EXPECT_EQ(to.status, qvRunStatusRunning);
    EXPECT_EQ(to.compare_status, qvCompareStatusRunning);
    ASSERT_NE(to.compare_pairs_total, nullptr);
    EXPECT_EQ(*to.compare_pairs_total, 2);
    EXPECT_EQ(*to.compare_pairs_running, 2);
    EXPECT_EQ(to.num_rows_oos, nullptr);
    EXPECT_EQ(to.comparison_phase, nullptr);
    EXPECT_NE(to.start_time, nullptr); // a job starts when it is made
    EXPECT_EQ(to.stop_time, nullptr); // still running

    toSoapRunningStats(soap.get(), group, to);
    EXPECT_EQ(to.type, qvRunningStatsGroup);
    EXPECT_EQ(to.run_id.group_num, 1);
    EXPECT_EQ(to.status, qvRunStatusFinished);
    // One pair with out-of-sync rows makes the finished group OOS.
    EXPECT_EQ(to.compare_status, qvCompareStatusOOS);
    EXPECT_EQ(to.start_time, nullptr); // never started
    EXPECT_NE(to.stop_time, nullptr);
}

} // namespace
