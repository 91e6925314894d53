// Runner threads update one job's statistics while readers read them: every
// snapshot is consistent, and the job ends with every pair counted. Meant to
// run under ThreadSanitizer too (KORV_SANITIZE_THREAD).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "StatsTestJob.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/readers/StatsReader.h"

namespace {

// Each runner drives its own pair of the job's single group, pairs 1 to kRunners, so no two
// runners write the same pair record.
constexpr int kRunners = 8;
constexpr uint64_t kRows = 100000;
// kRows / kBatch gives 1000 batches per pair. Each batch reports 6 out-of-sync rows and 94
// matches, so a pair ends with 100000 comparisons and 6000 out-of-sync rows.
constexpr uint64_t kBatch = 100;

// One compare pair's work: the row-hash reader's counts under the lock and
// the initial compare's batches, 100 rows at a time.
void runPair(StatsTestJob& job, int p)
{
    job.startPair(1, p);
    RunningComparePairStatsHandle& pair = job.pair(1, p);
    InitialCompareDelta delta;
    for (uint64_t rows = 0; rows < kRows; rows += kBatch) {
        {
            // The source counters change only inside the handle's lock, which is the lock a
            // snapshot is taken under. The block closes before addInitialCompareCounts is called.
            StatsHandleLock lock(pair);
            pair.stats()->rowsFromSource += kBatch;
            pair.stats()->bytesFromSource += kBatch * 40;
        }
        delta.updates = 1;
        delta.inserts = 2;
        delta.deletes = 3;
        delta.updateBytes = delta.insertBytes = delta.deleteBytes = 50;
        // 94 matches plus the 1 + 2 + 3 updates, inserts and deletes make each batch add exactly
        // kBatch comparisons.
        delta.matches = kBatch - 6;
        delta.matchBytes = 40 * delta.matches;
        pair.addInitialCompareCounts(delta);
        delta.clear();
    }
    job.endPair(1, p);
}

// Checks one read's snapshots; returns how many it checked.
int checkSnapshots(const std::vector<StatsHandle>& items)
{
    int checked = 0;
    for (const StatsHandle& item : items) {
        // Kind 2 is a compare pair's snapshot, and the job and group snapshots carry job counters.
        // A snapshot torn between two updates would break these sums.
        if (item.getKind() == 2) {
            const ComparePairStatsCounters& c = *ComparePairStatsHandle(item).stats();
            EXPECT_EQ(c.rowsOOS.load(), c.deletesOOSBeforeCOOS + c.insertsOOSBeforeCOOS + c.updatesOOSBeforeCOOS);
            EXPECT_EQ(c.comparisonsExecuted.load(), c.rowsOOS + c.inSyncBeforeCOOS);
        } else {
            const JobStatsCounters& c = *JobStatsHandle(item).stats();
            EXPECT_LE(c.ended(), c.total.load());
            EXPECT_EQ(c.total.load(), c.pending + c.running + c.ended());
        }
        ++checked;
    }
    return checked;
}

TEST(StatsConcurrency, SnapshotsStayConsistentWhileRunnersUpdate)
{
    StatsMgr::instance(5000);
    {
        StatsTestJob job(21, 1, kRunners);
        job.publish();
        std::atomic<bool> running{true};
        std::atomic<int> checked{0};
        std::vector<std::thread> readers;
        // Two readers are scoped to job 21 and one reads all jobs (run 0). All read to depth 2, so
        // pairs are included.
        for (uint32_t jobRunId : {21u, 21u, 0u}) {
            readers.emplace_back([jobRunId, &running, &checked] {
                StatsReader reader(RunID(jobRunId, 0, 0), 2);
                EXPECT_TRUE(reader.isValid());
                while (running.load())
                    checked += checkSnapshots(reader.read());
                // One last read after the runners have joined also checks the final, settled
                // values.
                checked += checkSnapshots(reader.read());
            });
        }
        std::vector<std::thread> runners;
        for (int p = 1; p <= kRunners; ++p)
            runners.emplace_back([&job, p] { runPair(job, p); });
        for (std::thread& runner : runners)
            runner.join();
        // This is cleared only after every runner has joined, so each reader's last read sees
        // finished pairs.
        running = false;
        for (std::thread& reader : readers)
            reader.join();

        EXPECT_GT(checked.load(), 0);
        const JobStatsCounters& counts = *job.job.stats();
        // Every pair reported out-of-sync rows, so each of the 8 pairs counts as withOOS and none
        // as in sync.
        EXPECT_EQ(kRunners, counts.withOOS.load());
        EXPECT_EQ(kRunners, counts.executed.load());
        EXPECT_EQ(0, counts.running.load());
        EXPECT_EQ(4, job.job.getState());
        EXPECT_EQ(4, job.group(1).getState());
        for (int p = 1; p <= kRunners; ++p) {
            const ComparePairStatsCounters& c = *job.pair(1, p).stats();
            EXPECT_EQ(kRows, c.rowsFromSource.load());
            EXPECT_EQ(kRows, c.comparisonsExecuted.load());
            // 1000 batches times 6 out-of-sync rows gives 6000.
            EXPECT_EQ(kRows / kBatch * 6, c.rowsOOS.load());
        }
    }
    // The manager is destroyed only after the job's scope has closed, so the job's entry is
    // released while the manager still exists.
    StatsMgr::destroyInstance();
}

} // namespace
