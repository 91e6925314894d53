// The run-job factory without running jobs: the registry of running jobs
// (lookups by run id and by job id share the registered body, refusals log
// their reason and change nothing, removal needs both keys), the thread
// budget with the sort waiters, and the handle table with its idle expiry.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "LogCapture.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"

namespace {

// Each test gets a factory with no configuration, repository or running jobs.
class RunJobFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests below rely on 100 as the bound of the registry and of the handle table and on
        // 3600 as the idle time-out in the clock's units; the clock lambda reads now_, so a test
        // ages handles by advancing it.
        factory_ = RunJobFactory::instance(HouseKeeper(240), 100, 480, 3600, [this] { return now_.load(); });
    }
    // Destroying the singleton lets the next test's SetUp build a fresh one with an empty registry
    // and handle table.
    void TearDown() override { RunJobFactory::destroyInstance(); }
    RunJobFactory* factory_ = nullptr;
    // The handle table's clock.
    std::atomic<int64_t> now_{1800000000};
};

// Neither lookup fails on an unknown key; each returns an empty RunJob with no name.
TEST_F(RunJobFactoryTest, AnUnregisteredJobIsAnEmptyRunThatIsNotRunning)
{
    for (const RunJob& job : {factory_->findRunningJob(RunID(7, 0, 0)), factory_->findRunningJobByJobId(7)}) {
        EXPECT_FALSE(job.isRunning());
        EXPECT_EQ(job.getJobName(), "");
    }
}

// Marking the caller's job as running shows through both lookups, so the registry and its lookups
// refer to the same body as the caller's RunJob.
TEST_F(RunJobFactoryTest, LookupsShareTheRegisteredBody)
{
    RunJob job("nightly");
    ASSERT_TRUE(factory_->addRunningJob(RunID(12, 0, 0), 3, job));
    RunJob byRunId = factory_->findRunningJob(RunID(12, 0, 0));
    RunJob byJobId = factory_->findRunningJobByJobId(3);
    EXPECT_TRUE(byRunId == job);
    EXPECT_TRUE(byJobId == job);
    // Not yet running: registration alone does not set the flag.
    EXPECT_FALSE(byJobId.isRunning());
    job.setRunning();
    EXPECT_TRUE(byRunId.isRunning());
    EXPECT_TRUE(byJobId.isRunning());
    EXPECT_EQ(byRunId.getJobName(), "nightly");
    // Other keys find nothing.
    EXPECT_FALSE(factory_->findRunningJob(RunID(13, 0, 0)) == job);
    EXPECT_FALSE(factory_->findRunningJobByJobId(4).isRunning());
}

// Each case clashes on one key only: the first reuses run id 12 with a new job id 4, the second
// reuses job id 3 with a new run id 13.
TEST_F(RunJobFactoryTest, ADuplicateKeyIsRefusedWithItsReason)
{
    LogCapture log;
    RunJob first("a");
    first.setRunning();
    ASSERT_TRUE(factory_->addRunningJob(RunID(12, 0, 0), 3, first));
    struct Case {
        uint32_t runId;
        int32_t jobId;
        const char* line;
    } cases[] = {{12, 4, "Job exists with the Run ID 12."}, {13, 3, "Job exists with the Job ID 3."}};
    for (const Case& c : cases) {
        RunJob other("b");
        EXPECT_FALSE(factory_->addRunningJob(RunID(c.runId, 0, 0), c.jobId, other)) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    // Nothing of the refused jobs was registered.
    EXPECT_TRUE(factory_->findRunningJobByJobId(3) == first);
    EXPECT_EQ(factory_->findRunningJobByJobId(4).getJobName(), "");
    EXPECT_EQ(factory_->findRunningJob(RunID(13, 0, 0)).getJobName(), "");
}

// Filling the registry with 100 jobs leaves no room for a 101st until one is removed.
TEST_F(RunJobFactoryTest, TheRegistryHoldsAtMostTheConfiguredNumberOfJobs)
{
    LogCapture log;
    for (int32_t id = 1; id <= 100; ++id)
        ASSERT_TRUE(factory_->addRunningJob(RunID(static_cast<uint32_t>(id), 0, 0), id, RunJob("j")));
    EXPECT_FALSE(factory_->addRunningJob(RunID(101, 0, 0), 101, RunJob("j")));
    EXPECT_TRUE(log.contains("Cannot add any more jobs to the running jobs list."));
    // A job that ends makes room for the next one.
    ASSERT_TRUE(factory_->removeRunningJob(RunID(50, 0, 0), 50));
    EXPECT_TRUE(factory_->addRunningJob(RunID(101, 0, 0), 101, RunJob("j")));
}

// Removal succeeds only when the run id and the job id belong to the same registration; a
// mismatched pair leaves it in place.
TEST_F(RunJobFactoryTest, RemovalNeedsBothKeys)
{
    RunJob job("a");
    job.setRunning();
    ASSERT_TRUE(factory_->addRunningJob(RunID(12, 0, 0), 3, job));
    EXPECT_FALSE(factory_->removeRunningJob(RunID(12, 0, 0), 4));
    EXPECT_FALSE(factory_->removeRunningJob(RunID(11, 0, 0), 3));
    EXPECT_TRUE(factory_->findRunningJobByJobId(3).isRunning());
    EXPECT_TRUE(factory_->findRunningJob(RunID(12, 0, 0)).isRunning());
    EXPECT_TRUE(factory_->removeRunningJob(RunID(12, 0, 0), 3));
    EXPECT_FALSE(factory_->findRunningJobByJobId(3).isRunning());
    EXPECT_FALSE(factory_->findRunningJob(RunID(12, 0, 0)).isRunning());
    // A second removal of the same keys fails because nothing is left.
    EXPECT_FALSE(factory_->removeRunningJob(RunID(12, 0, 0), 3));
    // The caller's copy outlives its registration.
    EXPECT_TRUE(job.isRunning());
}

// Without a configuration the budget is 4 threads and 100 sort waiters.
TEST_F(RunJobFactoryTest, TheThreadBudgetBooksUpToItsLimit)
{
    // Each step either reserves or releases, then checks the count in use. Tracing it: 4 booked
    // fill the budget, so 1 more is refused and 4 stay in use; releasing 4 gives 0; 1 is then
    // booked; releasing 3 with 1 in use leaves 0, not a negative count; 5 exceeds the budget even
    // on an idle server.
    struct Step {
        const char* what;
        int32_t reserve; // 0: release `release` instead
        int32_t release;
        bool booked;
        int32_t inUse;
    } steps[] = {
        {"a run of 4 threads", 4, 0, true, 4},
        {"then one of 1", 1, 0, false, 4},
        {"the first ends", 0, 4, true, 0},
        {"then the run of 1", 1, 0, true, 1},
        {"releasing more than is in use", 0, 3, true, 0},
        {"5 threads on an idle server", 5, 0, false, 0},
    };
    for (const Step& step : steps) {
        // A zero `reserve` selects the release branch.
        if (step.reserve)
            EXPECT_EQ(factory_->reserveRun(step.reserve), step.booked) << step.what;
        else
            factory_->releaseRun(step.release);
        EXPECT_EQ(factory_->getThreadsInUse(), step.inUse) << step.what;
    }
}

// 101 waiters are over the threshold of 100 and refuse a run; at exactly 100 a run is booked
// again, so only a count above the threshold refuses.
TEST_F(RunJobFactoryTest, MoreSortWaitersThanTheThresholdRefuseEveryRun)
{
    for (int i = 0; i < 101; ++i)
        factory_->addSortWaiter();
    EXPECT_FALSE(factory_->reserveRun(1));
    factory_->removeSortWaiter();
    EXPECT_EQ(factory_->getSortWaiters(), 100);
    EXPECT_TRUE(factory_->reserveRun(1));
    EXPECT_EQ(factory_->getThreadsInUse(), 1);
}

// The 101st prepared run job finds no free handle and throws.
TEST_F(RunJobFactoryTest, TheHandleTableHoldsAHundredPreparedRunJobs)
{
    for (int i = 0; i < 100; ++i)
        factory_->newRunJob("j" + std::to_string(i));
    EXPECT_THROW(factory_->newRunJob("one too many"), HandleMgrNoMoreHandles);
}

// The idle handle is kept and released once, then the clock moves 3601, past the 3600 time-out,
// before the janitor pass, after which keeping it throws.
TEST_F(RunJobFactoryTest, ARunJobIdleLongerThanTheTimeOutIsGoneAfterAJanitorPass)
{
    const uint64_t idle = factory_->newRunJob("idle");
    const uint64_t inUse = factory_->newRunJob("in use");
    EXPECT_EQ(factory_->keepRunJob(idle).getJobName(), "idle");
    factory_->unKeepRunJob(idle);
    now_ += 3601;
    factory_->janitor();
    EXPECT_THROW(factory_->keepRunJob(idle), HandleMgrJanitorBadHandle);
    // A kept run job is spared, however old.
    EXPECT_EQ(factory_->keepRunJob(inUse).getJobName(), "in use");
    // Deleting a handle removes it at once, with the same exception as an expired one.
    factory_->deleteRunJob(inUse);
    EXPECT_THROW(factory_->keepRunJob(inUse), HandleMgrJanitorBadHandle);
}

} // namespace
