// The registry of running jobs: lookups by run id and by job id share the
// registered body, refusals log their reason and change nothing, and removal
// needs both keys.
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/run/RunJob.h"
#include "app/korvessa2_0/run/RunJobFactory.h"

namespace {

class RunJobFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { factory_ = RunJobFactory::instance(HouseKeeper(240), 100, 480, 3600); }
    void TearDown() override { RunJobFactory::destroyInstance(); }
    RunJobFactory* factory_ = nullptr;
};

TEST_F(RunJobFactoryTest, AnUnregisteredJobIsAnEmptyRunThatIsNotRunning)
{
    for (const RunJob& job : {factory_->findRunningJob(RunID(7, 0, 0)), factory_->findRunningJobByJobId(7)}) {
        EXPECT_FALSE(job.isRunning());
        EXPECT_EQ(job.getJobName(), "");
    }
}

TEST_F(RunJobFactoryTest, LookupsShareTheRegisteredBody)
{
    RunJob job("nightly");
    ASSERT_TRUE(factory_->addRunningJob(RunID(12, 0, 0), 3, job));
    RunJob byRunId = factory_->findRunningJob(RunID(12, 0, 0));
    RunJob byJobId = factory_->findRunningJobByJobId(3);
    EXPECT_TRUE(byRunId == job);
    EXPECT_TRUE(byJobId == job);
    EXPECT_FALSE(byJobId.isRunning());
    job.setRunning();
    EXPECT_TRUE(byRunId.isRunning());
    EXPECT_TRUE(byJobId.isRunning());
    EXPECT_EQ(byRunId.getJobName(), "nightly");
    // Other keys find nothing.
    EXPECT_FALSE(factory_->findRunningJob(RunID(13, 0, 0)) == job);
    EXPECT_FALSE(factory_->findRunningJobByJobId(4).isRunning());
}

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
    EXPECT_FALSE(factory_->removeRunningJob(RunID(12, 0, 0), 3));
    // The caller's copy outlives its registration.
    EXPECT_TRUE(job.isRunning());
}

} // namespace
