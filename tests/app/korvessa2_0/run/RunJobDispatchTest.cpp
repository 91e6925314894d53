// Dispatch, booking, the run thread's end and shutdown of real run jobs,
// where the outcome does not depend on what the comparisons find: refusals,
// the thread budget, the debugging hold, shutdown, the idle expiry and the
// end-of-run steps when the history cannot be written.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "RunJobFixture.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/settings/RunOptions.h"

namespace {

using Options = std::vector<std::pair<int32_t, std::string>>;

// Holds the run thread after its last item until the job is cancelled.
const std::pair<int32_t, std::string> kHold{RunOptions::TracingServer, "1"};

// Adds nothing to RunJobFixture. Every test uses its server start, prepared jobs, log_ and
// factory_.
class RunJobDispatch : public RunJobFixture { };

TEST_F(RunJobDispatch, AJobWithNothingSelectedIsEmptyAndBooksNothing)
{
    start();
    RunJob job = prepared();
    // An empty pair selection leaves the job without pairs. Dispatch then answers 4, starts no
    // thread and books none.
    ASSERT_EQ(job.selectComparePairs(Work::RunPairs(), Work::qvRunFlagRunPairs, Work::PartitionOverrides(), QVProfile(),
                                     false),
              0);
    EXPECT_EQ(job.dispatch(), 4);
    EXPECT_TRUE(log_->contains("Job 'J' is empty. It will not be run."));
    EXPECT_FALSE(job.isRunning());
    EXPECT_FALSE(job.getRunThread().isValid());
    EXPECT_EQ(factory_->getThreadsInUse(), 0);
    EXPECT_FALSE(factory_->findRunningJobByJobId(job.getJob().getId()).isRunning());
}

TEST_F(RunJobDispatch, ReportFilesThatCannotBeMadeRefuseTheRun)
{
    start();
    RunJob job = prepared();
    const std::string run = job.getWork().getRunId().asString();
    // The run number is zero-padded to eight digits, so run 42 gives "00000042". That is the
    // report directory's name under rpt/J.
    char number[16];
    snprintf(number, sizeof number, "%08u", job.getWork().getRunId().getRunId());
    const std::string jobDir = dataDir() + "/rpt/J/" + number;
    // Parents are made first, and each mkdir must succeed, so the data directory must not exist
    // beforehand. A directory placed where J.rpt goes makes the report file impossible to create,
    // and dispatch answers 1.
    ASSERT_EQ(mkdir(dataDir().c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dataDir() + "/rpt").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dataDir() + "/rpt/J").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(jobDir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((jobDir + "/J.rpt").c_str(), 0700), 0);
    EXPECT_EQ(job.dispatch(), 1);
    EXPECT_TRUE(log_->contains("Could not create report files for job: J.")) << log_->text();
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(factory_->getThreadsInUse(), 0);
}

// Thread counts of the run (option 1303) against a budget of 4 threads on an
// idle server.
TEST_F(RunJobDispatch, TheRunsThreadCountIsBookedAndAtLeastOne)
{
    start("server.max_concurrent_comparison_threads 4");
    struct Case {
        const char* threads;
        int answer;
        int booked;
    } cases[] = {{"5", 2, 0}, {"4", 0, 4}, {"0", 0, 1}, {"-3", 0, 1}, {"abc", 0, 1}};
    for (const Case& c : cases) {
        // kHold keeps the run thread alive after its last item, so the booking and registration
        // can be read while it runs.
        RunJob job = prepared("J", {{RunOptions::MaxParallelCompares, c.threads}, kHold});
        ASSERT_EQ(job.dispatch(), c.answer) << c.threads;
        if (c.answer != 0) {
            EXPECT_TRUE(log_->contains("Max concurrent job or max concurrent threads limit reached."));
            continue;
        }
        EXPECT_EQ(factory_->getThreadsInUse(), c.booked) << c.threads;
        EXPECT_TRUE(factory_->findRunningJobByJobId(job.getJob().getId()) == job);
        // Only the cancel releases the hold. Once the run ends, its threads are given back and the
        // job is no longer found as running.
        EXPECT_TRUE(job.cancel(job.getWork().getRunId()));
        ASSERT_TRUE(waitForEnd(job)) << c.threads;
        EXPECT_EQ(factory_->getThreadsInUse(), 0) << c.threads;
        EXPECT_FALSE(factory_->findRunningJob(job.getWork().getRunId()).isRunning());
    }
}

TEST_F(RunJobDispatch, ASecondRunWaitsForRoomInTheBudget)
{
    start("server.max_concurrent_comparison_threads 4");
    RunJob first = prepared("J", {{RunOptions::MaxParallelCompares, "4"}, kHold});
    ASSERT_EQ(first.dispatch(), 0);
    // The first run's "All submitted" line shows that it holds all 4 booked threads before the
    // second is tried.
    ASSERT_TRUE(waitForLog(first.getWork().getRunId().asString() + ")  All submitted"));
    RunJob second = prepared("J", {{RunOptions::MaxParallelCompares, "1"}});
    // One more thread on top of the 4 booked is over the budget, so the answer is 2.
    EXPECT_EQ(second.dispatch(), 2);
    EXPECT_TRUE(log_->contains("Max concurrent job or max concurrent threads limit reached."));
    EXPECT_TRUE(factory_->findRunningJobByJobId(first.getJob().getId()) == first);

    first.cancel(first.getWork().getRunId());
    ASSERT_TRUE(waitForEnd(first));
    RunJob third = prepared("J", {{RunOptions::MaxParallelCompares, "1"}});
    // The refused second run still used a run number, so the third is two past the first.
    EXPECT_EQ(third.getWork().getRunId().getRunId(), first.getWork().getRunId().getRunId() + 2);
    EXPECT_EQ(third.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(third));
}

TEST_F(RunJobDispatch, TooManySortWaitersRefuseARun)
{
    start();
    // 101 waiters refuse a run and 100 admit one. The last loop takes back the remaining 100.
    for (int i = 0; i < 101; ++i)
        factory_->addSortWaiter();
    RunJob refused = prepared();
    EXPECT_EQ(refused.dispatch(), 2);
    factory_->removeSortWaiter();
    RunJob admitted = prepared();
    EXPECT_EQ(admitted.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(admitted));
    for (int i = 0; i < 100; ++i)
        factory_->removeSortWaiter();
}

TEST_F(RunJobDispatch, ShutdownWithCancelEndsAHeldRun)
{
    start();
    RunJob job = prepared("J", {kHold});
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForLog("  All submitted"));
    // With cancel set, shutdown ends the held run and returns only after its thread has finished,
    // so join(0) finds it completed without waiting.
    EXPECT_TRUE(factory_->stopRunningJobs(true));
    // The run thread has ended and unregistered the job.
    EXPECT_EQ(job.getRunThread().join(0), RW_THR_COMPLETED);
    EXPECT_FALSE(factory_->findRunningJobByJobId(job.getJob().getId()).isRunning());
    EXPECT_EQ(factory_->getThreadsInUse(), 0);
    EXPECT_TRUE(log_->contains(job.getWork().getRunId().asString() + ") Final exit"));
}

// Dispatch registers a job a moment before it stores its run thread's
// handle: shutdown in that moment waits for the handle (or for the job to
// go) instead of passing the job by.
TEST_F(RunJobDispatch, ShutdownWaitsForAJobWhoseRunThreadIsNotStoredYet)
{
    start();
    RunJob job = prepared();
    const RunID runId = job.getWork().getRunId();
    // The job is registered directly, without dispatch, so it has no stored run thread. This
    // recreates the moment inside dispatch.
    ASSERT_TRUE(factory_->addRunningJob(runId, job.getJob().getId(), job));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        factory_->stopRunningJobs(true);
        stopped = true;
    });
    // The stopper gets time to finish. If shutdown skipped the job, stopped would already be true.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(stopped.load()) << "shutdown passed by a job that dispatch was still starting";
    // Removing the job is what lets the waiting shutdown return.
    EXPECT_TRUE(factory_->removeRunningJob(runId, job.getJob().getId()));
    stopper.join();
    EXPECT_TRUE(stopped.load());
}

TEST_F(RunJobDispatch, AHandleIdleTooLongExpiresButADispatchedRunGoesOn)
{
    start();
    const uint64_t idle = factory_->newRunJob("J");
    // Once unkept, the prepared job is held by no caller and is left to the janitor.
    factory_->keepRunJob(idle).prepare();
    factory_->unKeepRunJob(idle);
    const uint64_t dispatched = factory_->newRunJob("J");
    RunJob running = factory_->keepRunJob(dispatched);
    running.setRunOptions(RunOptions());
    running.getRunOptions().setOption(RunOptions::TracingServer, "1");
    running.prepare();
    ASSERT_EQ(running.dispatch(), 0);
    // Deleting the dispatched job's handle does not stop its run, which is still held by kHold.
    factory_->deleteRunJob(dispatched);

    // The fixture clock moves 3601 seconds forward before the janitor runs. The idle handle is
    // then gone and throws HandleMgrJanitorBadHandle, while the dispatched run is still registered
    // as running.
    now_ += 3601;
    factory_->janitor();
    EXPECT_THROW(factory_->keepRunJob(idle), HandleMgrJanitorBadHandle);
    EXPECT_TRUE(factory_->findRunningJobByJobId(running.getJob().getId()).isRunning());
    running.cancel(running.getWork().getRunId());
    ASSERT_TRUE(waitForEnd(running));
}

} // namespace
