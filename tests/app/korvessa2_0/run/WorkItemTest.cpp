// A work item's settings check, its retry wait and the end of a pair's
// phases in the job and group statistics.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TempDir.h"
#include "FileText.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"

namespace {

// Predicate puts a where clause on the target side and KeyRange a start key on the source side;
// itemFor marks partitions only on that side.
enum Partitioned { NoPartition, Predicate, KeyRange };

// One configuration of a pair together with the report line that checkRunSettings should write for
// it.
struct SettingsCase {
    const char* what;
    const char* srcType;
    const char* targType;
    const char* srcCatalog;
    bool keysSystemMapped;
    bool serverSorts;
    bool coosStep;
    bool delta;
    Partitioned partition;
    int32_t partitionId;
    const char* message; // empty: the pair may run
};

// The target catalog is always the same; only the source catalog, the connection types, the key
// mapping, delta, sort place, confirm step and partitioning vary per case.
WorkItem itemFor(const SettingsCase& c, RunOptions& options)
{
    QVComparePair pair;
    pair.setName("cp1");
    pair.setSrcCatalogName(c.srcCatalog);
    pair.setTargCatalogName("\\SYS.$DATA");
    pair.setPkeySystemMapped(c.keysSystemMapped);
    pair.setDeltaProcessingEnabled(c.delta);
    if (c.partition == Predicate) {
        QVWhereClause clause;
        clause.setName("w");
        clause.setWhereClause("A > 1");
        pair.getTargWhereClauses().push_back(clause);
    } else if (c.partition == KeyRange) {
        QVEnscribePartition range;
        range.setStartKey("A");
        pair.getSrcEnscribePartitions().push_back(range);
    }
    // The partition flag and id are set only on the side that holds the partition; the other side
    // gets no partitions and id 0.
    pair.setHasTargPartitions(c.partition == Predicate);
    pair.setTargPartitionId(c.partition == Predicate ? c.partitionId : 0);
    pair.setHasSrcPartitions(c.partition == KeyRange);
    pair.setSrcPartitionId(c.partition == KeyRange ? c.partitionId : 0);

    QVConnection source, target;
    source.setType(c.srcType);
    target.setType(c.targType);
    QVProfile profile;
    // Sorting is done either in the server or in the database; both profile values go through
    // SessionParams the way a run reads them.
    profile.setValue(QVProfile::SortUsing, QVProfileValue(c.serverSorts ? "server" : "database", false));
    profile.setValue(QVProfile::DoCOOSStep, QVProfileValue(c.coosStep ? "true" : "false", false));
    SessionParams params;
    params.setFromProfile(profile);
    JobInfo job(7, "job");
    GroupInfo group(7, 1, "group", job);
    return WorkItem(pair, source, target, params, options, RunID(7, 1, 1), group, job);
}

} // namespace

TEST(WorkItemSettings, NonStopRestrictions)
{
    const char* nsk = "tandemNSK";
    const char* ens = "Enscribe...";
    // The partition id decides the case: "predicate, server sorts" with id 1 fails, while the same
    // pair with id 0 ("predicate not in use") passes, so the predicate restriction holds only for
    // a partition in use.
    const SettingsCase cases[] = {
        {"user keys, database sorts", "sarvex", nsk, ens, false, false, false, false, NoPartition, 0,
         "Enscribe compare pair 'cp1' cannot be executed because it has user defined keys and sorting is not done in "
         "the server."},
        {"user keys, confirm step on", "sarvex", nsk, ens, false, true, true, false, NoPartition, 0,
         "Enscribe compare pair 'cp1' cannot be executed because the Confirm Out Of Sync step is on."},
        {"user keys, server sorts, no confirm step", "sarvex", nsk, ens, false, true, false, false, NoPartition, 0, ""},
        {"system keys", "sarvex", nsk, ens, true, false, true, false, NoPartition, 0, ""},
        {"delta, database sorts", nsk, "sarvex", "CAT", true, false, true, true, NoPartition, 0,
         "NSK compare pair 'cp1' cannot be executed because it has delta processing enabled and sorting is not done "
         "in the server."},
        {"delta on a target NonStop only", "sarvex", nsk, "CAT", true, false, true, true, NoPartition, 0, ""},
        {"key range, server sorts", "sarvex", nsk, ens, true, true, false, false, KeyRange, 1,
         "NSK Enscribe compare pair 'cp1' cannot be executed because it has starting/ending key range(s) when sorting "
         "is done in the server."},
        {"predicate, server sorts", nsk, "sarvex", "CAT", true, true, true, false, Predicate, 1,
         "NSK SQL/MP compare pair 'cp1' cannot be executed because it has SQL predicate(s) when sorting is done in the "
         "server."},
        {"predicate not in use", nsk, "sarvex", "CAT", true, true, true, false, Predicate, 0, ""},
        {"predicate, database sorts", nsk, "sarvex", "CAT", true, false, true, false, Predicate, 1, ""},
        {"SQL pair", "sarvex", "sarvex", "", false, true, true, true, Predicate, 1, ""},
    };
    TempDir dir;
    RunOptions options;
    int n = 0;
    // Each case writes into its own report, cp1.rpt to cp11.rpt, so one case's text cannot show up
    // in another's check.
    for (const SettingsCase& c : cases) {
        WorkItem item = itemFor(c, options);
        const std::string report = dir.file("cp" + std::to_string(++n) + ".rpt");
        item.getComparePairInfo().getReport().setFileName(report);
        ASSERT_TRUE(item.getComparePairInfo().getReport().open());
        const bool expectOk = std::string(c.message).empty();
        // checkRunSettings returns true exactly when the case expects no message; on failure it
        // writes one line to the pair's report.
        EXPECT_EQ(item.checkRunSettings(), expectOk) << c.what;
        item.getComparePairInfo().getReport().close();
        const std::string text = readFile(report);
        if (expectOk)
            EXPECT_EQ(text, "") << c.what;
        else
            EXPECT_EQ(text, std::string("Compare pair run failed with: (") + c.message + ")\n") << c.what;
    }
}

TEST(WorkItemSettings, RetryWait)
{
    // The wait is the rest of the interval in milliseconds: interval 60 s with 15 s elapsed gives
    // (60 - 15) * 1000 = 45000, and 59 s gives 1000.
    const struct {
        bool retrying;
        int32_t interval;
        int64_t elapsed;
        int64_t expected;
    } cases[] = {
        {true, 60, 15, 45000}, {true, 60, 59, 1000}, {true, 60, 60, 0}, {true, 60, 90, 0},
        {false, 60, 15, 0},    {true, 0, 15, 0},     {true, -5, 1, 0},
    };
    // Times are in seconds; the retry start of each case is now minus its elapsed seconds.
    const int64_t now = 1700000000;
    for (const auto& c : cases)
        EXPECT_EQ(WorkItem::retryWaitMs(c.retrying, c.interval, now - c.elapsed, now), c.expected)
            << c.retrying << " " << c.interval << " " << c.elapsed;

    // The item takes its interval from its session and now from the clock.
    QVProfile profile;
    profile.setValue(QVProfile::MemoryRetryInterval, QVProfileValue("60", false));
    SessionParams params;
    params.setFromProfile(profile);
    RunOptions options;
    JobInfo job(7, "job");
    WorkItem item(QVComparePair(), QVConnection(), QVConnection(), params, options, RunID(7, 1, 1),
                  GroupInfo(7, 1, "g", job), job);
    // An item that is not retrying never waits, even with a 60 s interval.
    EXPECT_EQ(item.getRetryWaitMs(), 0);
    item.setRetrying(true);
    // The start is set 15 s in the past, so the expected wait is 45 s less any clock movement.
    item.setRetryStart(static_cast<int64_t>(std::time(nullptr)) - 15);
    const int64_t wait = item.getRetryWaitMs();
    EXPECT_GE(wait, 43000); // the clock may pass a second or two meanwhile
    EXPECT_LE(wait, 45000);
}

TEST(WorkItemStatus, FinishedPairCountsOnceInJobAndGroup)
{
    JobInfo job(7, "job");
    GroupInfo group(7, 1, "group", job);
    // Both the job and the group get one pending pair of one in total, so comparePairStarted moves
    // it to running.
    for (StatsHandle* stats :
         {static_cast<StatsHandle*>(&job.getStatsHandle()), static_cast<StatsHandle*>(&group.getStatsHandle())}) {
        JobStatsCounters* counters = static_cast<JobStatsCounters*>(stats->stats());
        counters->total = 1;
        counters->pending = 1;
    }
    job.getStatsHandle().comparePairStarted();
    group.getStatsHandle().comparePairStarted();

    RunOptions options;
    QVComparePair pair;
    pair.setName("p1");
    pair.setId(5);
    WorkItem item(pair, QVConnection(), QVConnection(), SessionParams(), options, RunID(7, 1, 1), group, job);
    ComparePairInfo& info = item.getComparePairInfo();
    // The pair's statistics take their id from the pair, 5 here.
    EXPECT_EQ(info.getStatsHandle().stats()->id, 5);
    // Two phases are started; the pair ends only when the last started phase ends.
    info.getStatsHandle().startPhase(ComparePairStatsCounters::phaseInitialCompare);
    info.getStatsHandle().startPhase(ComparePairStatsCounters::phaseConfirm);

    // Ending the first phase does not finish the pair; the total the pair
    // holds when its last phase ends is the one stored.
    info.outOfSyncTotal() = 10;
    // Ending the first phase keeps the pair running, and its total of 10 is not stored.
    EXPECT_TRUE(info.setStatus(0, false, ComparePairStatsCounters::phaseInitialCompare));
    EXPECT_EQ(job.getStatsHandle().stats()->running, 1);
    info.outOfSyncTotal() = 4;
    EXPECT_TRUE(info.setStatus(0, false, ComparePairStatsCounters::phaseConfirm));
    // The stored total is 4, the value held when the last phase ended, not the 10 set earlier.
    EXPECT_EQ(info.getStatsHandle().stats()->rowsOOS, 4u);
    for (const PairCountStatsHandle* stats : {static_cast<const PairCountStatsHandle*>(&job.getStatsHandle()),
                                              static_cast<const PairCountStatsHandle*>(&group.getStatsHandle())}) {
        EXPECT_EQ(stats->stats()->running, 0);
        EXPECT_EQ(stats->stats()->withOOS, 1);
        EXPECT_EQ(stats->stats()->ended(), 1);
    }
    // Ending an ended phase changes nothing.
    info.outOfSyncTotal() = 9;
    // The call still returns true, but the ended count, the out-of-sync count and the stored total
    // of 4 stay the same, not 9.
    EXPECT_TRUE(info.setStatus(0, false, ComparePairStatsCounters::phaseConfirm));
    EXPECT_EQ(job.getStatsHandle().stats()->ended(), 1);
    EXPECT_EQ(group.getStatsHandle().stats()->withOOS, 1);
    EXPECT_EQ(info.getStatsHandle().stats()->rowsOOS, 4u);
}
