// Comparisons whose server sorts: the sort library built in this tree, sort
// memory for both sides reserved before the streams start, and the retry cycle
// when the server has too little (the item re-executed as the runner does
// while it is marked retrying).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ComparisonFixture.h"
#include "ConfigTestSupport.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/run/state/RunState.h"

namespace {

using P = QVProfile;

// Waits until the captured log holds the text; false after 20 s.
bool logShows(const LogCapture& log, const std::string& text)
{
    // The check after the loop also catches text that arrives during the last 10 ms sleep, so a
    // log line at the very end of the 2000 polls still counts.
    for (int i = 0; i < 2000 && !log.contains(text); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log.contains(text);
}
// Available memory is set in bytes through this constant, but the last assertion of the
// freed-memory test reads 1000 back after 1000 * MB was set, so the getter reports megabytes.
const uint64_t MB = 1048576ULL;

class SortMemory : public ComparisonFixture {
protected:
    void SetUp() override
    {
        ComparisonFixture::SetUp();
        // The override is a local, so it holds only until SetUp returns: while the configuration
        // is read, the sort library is loaded and the factory is built.
        MemoryOverride memory(TWO_GB);
        const std::string file = dir_.write("korvessa.cfg", "server.nsort_compare_function_pool_size 3\n");
        config_ = ServerConfig::instance("", file);
        ASSERT_TRUE(config_->readFile()) << config_->getErrorText();
        // setValue takes a "name value" line in the same form as the configuration file.
        ASSERT_TRUE(config_->setValue("server.max_comparison_nsort_memory 0"));
        library_ = NSortLibrary::instance();
        ASSERT_TRUE(library_->loadFrom(BIGSORT_LIBRARY_PATH));
        // Only 1 MB is available, and each sorted comparison asks 1 MB per side, 2 MB in all, so
        // every reservation fails until a test raises this.
        library_->setAvailableMemory(1 * MB);
        // The factory, library and configuration are process-wide instances, so TearDown deletes
        // each one to leave the next test a fresh set.
        factory_ = RunJobFactory::instance(HouseKeeper(240), 10, 480, 3600);
    }
    void TearDown() override
    {
        // The instances are deleted in the reverse of their creation order, and before the base
        // fixture tears down the directory and log they may still use.
        delete RunJobFactory::getInstance();
        delete NSortLibrary::getInstance();
        delete ServerConfig::getInstance();
        ComparisonFixture::TearDown();
    }

    // Server sort with 1 MB per side (2 MB asked of the 1 MB available).
    WorkItem sortedComparison(const char* retryLimit, const char* retryInterval)
    {
        // SortMem is per side, so "1" makes the 2 MB reservation that the error messages below
        // report.
        return comparison(tablePair("T"), comparisonSettings({{P::SortUsing, "server"},
                                                              {P::SortMem, "1"},
                                                              {P::SourceTempDirectory, dir_.path().c_str()},
                                                              {P::TargetTempDirectory, dir_.path().c_str()},
                                                              {P::MemoryRetryLimit, retryLimit},
                                                              {P::MemoryRetryInterval, retryInterval}}));
    }

    ServerConfig* config_ = nullptr;
    NSortLibrary* library_ = nullptr;
    RunJobFactory* factory_ = nullptr;
};

TEST_F(SortMemory, WithoutRetriesTooLittleMemoryFailsAtOnce)
{
    // A retry limit of 0 means the first shortage is final: the pair ends in error on its only
    // execution, and nothing waits for sort memory.
    WorkItem item = sortedComparison("0", "0");
    const Execution e = execute(item);
    EXPECT_EQ(RunState::state_error, e.state);
    EXPECT_EQ(1, e.errors);
    EXPECT_FALSE(item.isRetrying());
    EXPECT_NE(std::string::npos,
              pairText("p1").find("Comparison failed during memory reservation with error (NSort virtual memory "
                                  "reservation failed.Attempting to reserve 2 Mbytes.\n\tAdditional information:\n\t"
                                  "Combined NSORT memory cannot be greater than available memory)\n"))
        << pairText("p1");
    EXPECT_NE(std::string::npos, jobText().find("Abended with errors. Group (G1), Compare Pair (p1)."));
    EXPECT_EQ(1, int(job_.getStatsHandle().stats()->withErrors));
    EXPECT_EQ(0, factory_->getSortWaiters());
}

TEST_F(SortMemory, MemoryThatNeverFreesIsTriedLimitPlusTwoTimes)
{
    // With a limit of 2, executions 1 to 3 are each deferred with a "retry later" notice and a
    // retry line, and execution 4 ends in error, which gives the counts of 4 and 3 below.
    WorkItem item = sortedComparison("2", "0");
    int executions = 0;
    Execution e;
    do {
        e = execute(item);
        ++executions;
        if (item.isRetrying()) {
            // A state of -1 marks a deferred execution; while deferred, the pair counts as one
            // sort waiter.
            EXPECT_EQ(-1, e.state) << "a deferred execution registers nothing";
            EXPECT_EQ(1, factory_->getSortWaiters());
        }
    } while (item.isRetrying() && executions < 10);
    EXPECT_EQ(4, executions);
    EXPECT_EQ(RunState::state_error, e.state);
    EXPECT_EQ(0, factory_->getSortWaiters());
    EXPECT_EQ(3u, countText(jobText(), "There is not enough resources currently to run Group (G1), Compare Pair (p1). "
                                       "Will retry later.\n"));
    EXPECT_EQ(3u, countText(groupText(), "There is not enough resources currently to run Compare Pair (p1). Will "
                                         "retry later.\n"));
    EXPECT_EQ(3u, countText(jobText(), "Retrying resource allocation for Group (G1), Compare Pair (p1).\n"));
    EXPECT_EQ(3u, countText(groupText(), "Retrying resource allocation for Compare Pair (p1).\n"));
    EXPECT_NE(std::string::npos,
              pairText("p1").find("NSort virtual memory reservation failed  after retries.Attempting to reserve 2 "
                                  "Mbytes."));
    // Four executions of the same item still count as one executed pair in the job statistics.
    EXPECT_EQ(1, int(job_.getStatsHandle().stats()->executed));
    EXPECT_EQ(1, int(job_.getStatsHandle().stats()->withErrors));
}

// Memory freed after the first shortage: the retry reserves it and the
// server-sorted comparison finds the same differences.
TEST_F(SortMemory, MemoryFreedBeforeTheRetryLetsTheServerSortedComparisonRun)
{
    WorkItem item = sortedComparison("2", "0");
    EXPECT_EQ(-1, execute(item).state);
    ASSERT_TRUE(item.isRetrying());
    // Memory is raised between the deferral and the retry, so the second execution's 2 MB
    // reservation fits.
    library_->setAvailableMemory(1000 * MB);
    const Execution e = execute(item);
    EXPECT_EQ(RunState::state_finished, e.state) << pairText("p1");
    EXPECT_EQ(0, e.errors);
    // The 22 out-of-sync rows equal the optype counts 10 + 5 + 7, and the file holds none of
    // optype 0.
    EXPECT_EQ(10005u, e.rowsCompared);
    EXPECT_EQ(22u, e.outOfSync);
    EXPECT_EQ((std::vector<int>{0, 10, 5, 7}), optypeCounts(item.getComparePairInfo().getOosFileName()));
    EXPECT_NE(std::string::npos, pairText("p1").find("Memory reservation was successful after 0 retries.\n"));
    EXPECT_FALSE(item.isRetrying());
    EXPECT_EQ(0, factory_->getSortWaiters());
    EXPECT_EQ(1000u, library_->getAvailableMemory()); // given back
    expectNothingLeft();
}

// A cancellation of the pair while it waits for its retry is seen at the next
// slice: no longer retrying, no sort waiter, the pair ends cancelled.
TEST_F(SortMemory, CancellationDuringTheRetryWait)
{
    // With a 12 s interval, the wait after the second shortage is long enough for the cancellation
    // to land inside it.
    WorkItem item = sortedComparison("5", "12");
    EXPECT_EQ(-1, execute(item).state); // first shortage
    EXPECT_EQ(-1, execute(item).state); // retried at once, short again: the wait starts
    ASSERT_TRUE(item.isRetrying());
    ASSERT_EQ(1, factory_->getSortWaiters());
    // The callback runs at the named step; it first waits until the log shows that the sleep has
    // started, so the cancel arrives during the wait and not before it.
    const Execution e = execute(item, "doCompare", [&](RWRunnable&) {
        ASSERT_TRUE(logShows(log_, "Start retry sleep for "));
        item.getComparePairInfo().getStatsHandle().cancel();
    });
    // The wait ends early on cancellation and logs that outcome, and the pair then leaves the
    // retrying state and the sort waiter count.
    EXPECT_TRUE(log_.contains("Finished retry sleep with cancelled."));
    EXPECT_FALSE(item.isRetrying());
    EXPECT_EQ(0, factory_->getSortWaiters());
    EXPECT_EQ(RunState::state_cancelled, e.state);
    EXPECT_NE(std::string::npos, pairText("p1").find("Comparison was cancelled\n"));
    EXPECT_NE(std::string::npos, jobText().find("Cancelled. Group (G1), Compare Pair (p1)."));
}

} // namespace
