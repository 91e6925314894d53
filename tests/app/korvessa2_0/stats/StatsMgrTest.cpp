// The statistics manager: which items a read considers, what it returns as a
// run goes on, keep counts, and all-jobs reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "StatsTestJob.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "app/korvessa2_0/stats/readers/StatsReader.h"

namespace {

// Formats a RunID as run.group.pair, such as "5.1.2". ids keeps the read's order, so the
// comparisons below check order as well as content.
std::string text(const RunID& id)
{
    return std::to_string(id.getRunId()) + "." + std::to_string(id.getGroupNum()) + "." +
           std::to_string(id.getComparePairNum());
}

std::vector<std::string> ids(const std::vector<StatsHandle>& items)
{
    std::vector<std::string> out;
    for (const StatsHandle& item : items)
        out.push_back(text(item.getRunId()));
    return out;
}

class StatsMgrTest : public ::testing::Test {
protected:
    // Each test gets a new manager. A test body's jobs are destroyed before this destructor runs,
    // so their guards are released while the manager still exists.
    StatsMgrTest() { manager = StatsMgr::instance(5000); }
    ~StatsMgrTest() override { StatsMgr::destroyInstance(); }

    StatsMgr* manager;
};

TEST_F(StatsMgrTest, AReaderConsidersTheItemsOfItsScope)
{
    // Job 5 has groups 1 and 2 with two pairs each, which makes one job item, two group items and
    // four pair items.
    StatsTestJob job(5, 2, 2);
    job.publish();
    const struct {
        uint32_t group, pair;
        int32_t depth;
        std::vector<std::string> items;
    } cases[] = {
        {0, 0, 0, {"5.0.0"}},
        {0, 0, 1, {"5.0.0", "5.1.0", "5.2.0"}},
        {0, 0, 2, {"5.0.0", "5.1.0", "5.1.1", "5.1.2", "5.2.0", "5.2.1", "5.2.2"}},
        {2, 0, 0, {"5.0.0", "5.2.0"}},
        {2, 0, 1, {"5.0.0", "5.2.0", "5.2.1", "5.2.2"}},
        {1, 2, 0, {"5.0.0", "5.1.0"}},
        {1, 2, 1, {"5.0.0", "5.1.0", "5.1.2"}},
        // Numbers beyond the job's groups or a group's pairs select nothing.
        {3, 0, 1, {"5.0.0"}},
        {2, 3, 1, {"5.0.0", "5.2.0"}},
        {9, 9, 1, {"5.0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(5, " << c.group << ", " << c.pair << ") depth " << c.depth);
        // The job item always comes first. Depth counts the levels read below the scope, so group
        // 2 at depth 1 adds its two pairs.
        StatsReader reader(RunID(5, c.group, c.pair), c.depth);
        ASSERT_TRUE(reader.isValid());
        EXPECT_EQ(c.items, ids(reader.read()));
    }
}

TEST_F(StatsMgrTest, ReadsReturnWhatChangedAndWhatIsInProgress)
{
    StatsTestJob job(5, 2, 2);
    job.publish();
    job.startPair(1, 1);
    StatsReader reader(RunID(5, 0, 0), 2);

    // The second read skips the scheduled, unchanged pairs 1.2, 2.1 and 2.2. It returns the
    // still-incomplete job and groups and the running pair 1.1.
    EXPECT_EQ(7u, reader.read().size()) << "the first read returns every item";
    EXPECT_EQ((std::vector<std::string>{"5.0.0", "5.1.0", "5.1.1", "5.2.0"}), ids(reader.read()))
        << "unchanged: the incomplete job and groups and the running pair";

    job.endPair(1, 1);
    job.startPair(1, 2);
    // Pair 1.1 comes back once more because it ended after the last read.
    EXPECT_EQ((std::vector<std::string>{"5.0.0", "5.1.0", "5.1.1", "5.1.2", "5.2.0"}), ids(reader.read()))
        << "the ended pair once more, the newly running one";

    job.endPair(1, 2);
    job.startPair(2, 1);
    job.endPair(2, 1);
    job.startPair(2, 2);
    job.endPair(2, 2);
    const std::vector<StatsHandle> last = reader.read();
    // Pair 1.1 is complete and unchanged since the previous read, so it is left out. Pairs 2.1 and
    // 2.2 started and ended in between.
    ASSERT_EQ((std::vector<std::string>{"5.0.0", "5.1.0", "5.1.2", "5.2.0", "5.2.1", "5.2.2"}), ids(last));
    EXPECT_EQ(4, last[0].getState());
    // All four pairs ended with no out-of-sync rows.
    EXPECT_EQ(4, JobStatsHandle(last[0]).stats()->withNoOOS.load());
    EXPECT_EQ(4, last[1].getState());
    EXPECT_EQ(4, last[3].getState());
    EXPECT_TRUE(reader.read().empty()) << "complete and unchanged";
    EXPECT_TRUE(reader.read().empty());
}

TEST_F(StatsMgrTest, KeepCountsDecideHowLongAnEntryStays)
{
    // Run 8 is not registered yet, so keep fails and the unkeep below has no count to lower.
    EXPECT_FALSE(manager->keep(RunID(8, 0, 0)));
    manager->unkeep(RunID(8, 0, 0)); // no count: nothing happens
    {
        StatsTestJob job(8, 1, 1);
        job.publish();
        EXPECT_EQ(8u, job.guard.getJobRunId());
        EXPECT_TRUE(manager->findJob(RunID(8, 3, 4)) == job.entry) << "numbers below the job are ignored";
        // A successful keep adds a count, and the unkeep on the next line takes it back, leaving
        // the entry held only by the job's guard.
        EXPECT_TRUE(manager->keep(RunID(8, 1, 1)));
        manager->unkeep(RunID(8, 0, 0));
    }
    // The run's guard went with the job: its keep was the last.
    EXPECT_FALSE(manager->findJob(RunID(8, 0, 0)).isValid());
    EXPECT_FALSE(manager->keep(RunID(8, 0, 0)));

    // Registering a job again replaces its entry and adds to its count.
    StatsTestJob first(9, 1, 1), second(9, 1, 1);
    // Run 9 is published twice. The second entry replaces the first, and each publish holds one
    // count through its own guard.
    first.publish();
    second.publish();
    EXPECT_TRUE(manager->findJob(RunID(9, 0, 0)) == second.entry);
    // Assigning an empty guard gives up the count the old guard held.
    first.guard = StatsMgrUnkeepGuard();
    EXPECT_TRUE(manager->findJob(RunID(9, 0, 0)).isValid());
    second.guard = StatsMgrUnkeepGuard();
    EXPECT_FALSE(manager->findJob(RunID(9, 0, 0)).isValid());
}

TEST_F(StatsMgrTest, AReaderKeepsWalkingTheEntryItPinned)
{
    StatsTestJob first(4, 1, 1);
    first.publish();
    // The reader pins job 4 as first registered. The replacement with two groups is published
    // afterwards, and the read still walks the pinned entry's single group.
    StatsReader reader(RunID(4, 0, 0), 2);
    StatsTestJob replacement(4, 2, 1);
    replacement.publish();
    const std::vector<StatsHandle> items = reader.read();
    ASSERT_EQ((std::vector<std::string>{"4.0.0", "4.1.0", "4.1.1"}), ids(items));
}

TEST_F(StatsMgrTest, AllJobsReadSkipsCompleteJobsAndPinsNothingAfterwards)
{
    // Run 0 makes a reader over all jobs.
    StatsReader all(RunID(0, 0, 0), 2);
    ASSERT_TRUE(all.isValid());
    EXPECT_TRUE(all.read().empty()) << "no job registered";

    auto done = std::make_unique<StatsTestJob>(3, 1, 1);
    done->publish();
    done->runAll();
    StatsTestJob running(6, 1, 2);
    running.publish();
    running.startPair(1, 1);
    EXPECT_EQ((std::vector<std::string>{"6.0.0", "6.1.0", "6.1.1", "6.1.2"}), ids(all.read()));
    // Job 3 finished before the first read and is never returned. The second read drops the
    // scheduled, unchanged pair 6.1.2.
    EXPECT_EQ((std::vector<std::string>{"6.0.0", "6.1.0", "6.1.1"}), ids(all.read()));

    // The read's own pins are gone: the finished job leaves with its run.
    done.reset();
    EXPECT_FALSE(manager->findJob(RunID(3, 0, 0)).isValid());

    running.endPair(1, 1);
    running.startPair(1, 2);
    running.endPair(1, 2);
    EXPECT_TRUE(all.read().empty()) << "a finished job is returned only to job readers";
}

TEST_F(StatsMgrTest, AllJobsReadWaitsWhileAJobIsBeingStamped)
{
    StatsTestJob job(12, 1, 2);
    // Holding pair 1.2's lock stops publish partway through stamping the job's items.
    std::unique_ptr<StatsHandleLock> blockStamping(new StatsHandleLock(job.pair(1, 2)));
    std::thread publisher([&job] { job.publish(); });
    // The job is stamped before its pairs: once it carries a stamp, addJob
    // is stamping and waits for the pair's lock.
    while (job.job.getStamp() == 0)
        std::this_thread::yield();

    std::vector<std::string> seen;
    // The all-jobs read starts while the job is only partly stamped.
    std::thread reader([&seen] {
        StatsReader all(RunID(0, 0, 0), 2);
        seen = ids(all.read());
    });
    // Give the reader time to reach its wait; the outcome below holds however
    // long it takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    blockStamping.reset();
    publisher.join();
    reader.join();
    // All four items come back, so the read waited for the stamping to finish rather than
    // returning part of the job.
    EXPECT_EQ((std::vector<std::string>{"12.0.0", "12.1.0", "12.1.1", "12.1.2"}), seen);
}

TEST_F(StatsMgrTest, StampsOnlyGrow)
{
    std::atomic<uint64_t> stamp{0};
    // The first stamp, 1, is stored in stamp. With nullptr the counter still advances, to 2.
    manager->nextStamp(&stamp);
    manager->nextStamp(nullptr);
    EXPECT_EQ(1u, stamp.load());
    EXPECT_EQ(2u, manager->currentStamp());
    stamp = 10;
    // The next stamp, 3, is below 10, so stamp keeps 10.
    manager->nextStamp(&stamp);
    EXPECT_EQ(10u, stamp.load()) << "an older stamp never replaces a newer one";
}

} // namespace
