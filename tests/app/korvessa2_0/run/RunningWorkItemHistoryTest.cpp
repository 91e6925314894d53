// The steps of a running work item that read and prepare run history: the
// previous run of the pair from an SQLite repository, and the delta
// partitions of this run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunPlanFixture.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "support/RepositoryTestSupport.h"

namespace {

// Joins gtest's fixture with RunPlanFixture, whose `pair`, `item` and `run` helpers build the work
// items and run each step.
class RunningHistorySteps : public ::testing::Test, public RunPlanFixture { };

// A finished run of job 3, group 7, pair `pairId` as (runId, 1, 1).
void storeRun(const DBConnection& c, uint32_t runId, int32_t pairId, int startDay)
{
    // Every stored run uses job 3 and group 7, with group number 1 and pair number 1. Only the run
    // id, pair id and start day differ between calls.
    QVComparePairRuns run(c);
    run.setRunId(runId);
    run.setGroupNum(1);
    run.setComparePairNum(1);
    run.setJobId(3);
    run.setGroupId(7);
    run.setComparePairId(uint32_t(pairId));
    // Only the day varies, and each run lasts one hour on that day. The start day decides which
    // run is the latest.
    run.setStartDate(RWDateTime(2026, 3, startDay, 10, 0, 0, 0));
    run.setStopDate(RWDateTime(2026, 3, startDay, 11, 0, 0, 0));
    // `insert` returning 0 is what the test counts as a stored row.
    ASSERT_EQ(0, run.insert());
}

TEST_F(RunningHistorySteps, LoadsTheLatestPreviousRun)
{
    KORV_TEST_REPOSITORY(repo, "sqlite", 2);
    DBConnection c(repo.persistence());
    // Inserted out of order: the latest start wins, not the last row.
    storeRun(c, 5, 11, 2);
    // Day 20 is the latest start for pair 11, although this row is not the last one inserted.
    storeRun(c, 9, 11, 20);
    storeRun(c, 7, 11, 10);
    // Day 25 is later still, but it belongs to pair 99, so the lookup for pair 11 must skip it.
    storeRun(c, 8, 99, 25); // another pair

    WorkItem work = item(pair("p1", 11), 1);
    WorkItem other = item(pair("p2", 12), 2);
    run(work, [&](RunningWorkItemImp& running) {
        QVComparePairRuns record(c);
        // Run 9 wins over runs 5 and 7 (days 2 and 10), and the job, group and pair ids come back
        // from the stored row.
        ASSERT_TRUE(running.loadPreviousRun(record));
        EXPECT_EQ(9u, record.getRunId());
        EXPECT_EQ(3u, record.getJobId());
        EXPECT_EQ(7u, record.getGroupId());
        EXPECT_EQ(11u, record.getComparePairId());
    });
    run(other, [&](RunningWorkItemImp& running) {
        QVComparePairRuns record(c);
        // Pair 12 has no stored run, so the load returns false.
        EXPECT_FALSE(running.loadPreviousRun(record));
    });
}

// Builds a partition whose text fields come from `name` and whose counts come from `id`. For id 1
// that is 101 rows processed, 11 skipped and 1 block skipped.
DeltaInfo partition(int32_t id, const std::string& name)
{
    DeltaInfo info(id);
    info.setName(name);
    info.setPhysicalName(name + ".phys");
    info.setStartingKey("key-" + name);
    info.setChangeId("chg-" + name);
    info.setPartitionCreationId("cre-" + name);
    info.setTimestamp("2026-03-04 10:00:00");
    info.setRowsProcessed(100 + id);
    info.setRowsSkipped(10 + id);
    info.setBlocksSkipped(id);
    return info;
}

TEST_F(RunningHistorySteps, RecordsDeltaPartitionsSourceFirst)
{
    QVComparePair definition = pair("p1", 11);
    WorkItem work = item(definition, 2);
    // An earlier run's list is replaced, not added to.
    work.getComparePair().getDeltaPartitions().push_back(QVComparePairDeltas());
    run(work, [&](RunningWorkItemImp& running) {
        // Two source partitions are passed first and one target partition after them.
        running.recordDeltaPartitions({partition(1, "s1"), partition(2, "s2")}, {partition(3, "t1")});
    });
    const std::vector<QVComparePairDeltas>& list = work.getComparePair().getDeltaPartitions();
    // The list ends as s1, s2, t1: sources first, then targets, in the order given.
    ASSERT_EQ(3u, list.size());
    const char* names[] = {"s1", "s2", "t1"};
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const QVComparePairDeltas& d = list[i];
        // The side is true for the two source entries and false for the target entry.
        EXPECT_EQ(i < 2, d.getSide());
        // Run id 42 and group number 1 come from the fixture's item, and pair number 2 from
        // `item(definition, 2)`. Group id 7 and pair id 11 come from the pair.
        EXPECT_EQ(42u, d.getRunId());
        EXPECT_EQ(1u, d.getGroupNum());
        EXPECT_EQ(7u, d.getGroupId());
        EXPECT_EQ(2u, d.getComparePairNum());
        EXPECT_EQ(11u, d.getComparePairId());
        EXPECT_EQ(int32_t(i + 1), d.getPartitionId());
        EXPECT_EQ(names[i], d.getPartitionName());
        EXPECT_EQ(std::string(names[i]) + ".phys", d.getPartitionPhysicalName());
        EXPECT_EQ(std::string("key-") + names[i], d.getStartingKey());
        EXPECT_EQ(std::string("chg-") + names[i], d.getChangeId());
        // The partition's creation id is stored as its partition change id.
        EXPECT_EQ(std::string("cre-") + names[i], d.getPartitionChangeId());
        EXPECT_EQ("2026-03-04 10:00:00", d.getTimestamp());
        // Index i holds the partition with id i + 1. For i = 0 that is 100 + 1 = 101 rows
        // processed.
        EXPECT_EQ(uint64_t(101 + i), d.getRowsProcessed());
        EXPECT_EQ(uint64_t(11 + i), d.getRowsSkipped());
        EXPECT_EQ(uint64_t(i + 1), d.getBlocksSkipped());
    }
}

} // namespace
