// Runs whose pairs wait for sort memory, a run thread that cannot start, and
// a cancel that reaches a pair taken up by its runner before its first phase.
#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include "FileText.h"
#include "RunJobFixture.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class RunJobRetry : public RunJobFixture { };

// Memory for one pair's server sort at a time: the pair that cannot reserve
// waits its turn on the retry path and every pair still finishes.
TEST_F(RunJobRetry, PairsWaitingForSortMemoryRunOneAfterAnother)
{
    start("server.max_comparison_nsort_memory 0",
          {{QVProfile::SortUsing, "server"},
           {QVProfile::SortMem, "2"},
           {QVProfile::MemoryRetryLimit, "10"},
           {QVProfile::MemoryRetryInterval, "1"}},
          true, 6);
    RunJob job = prepared("J", {{RunOptions::MaxParallelCompares, "2"}, {RunOptions::COOSConfirmDelaySecs, "0"}});
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS", {"GROUP_NUM * 10 + COMPARE_PAIR_NUM", "NUM_ROWS_OOS", "NUM_ERRORS"}),
              (Rows{{"11", "22", "0"}, {"12", "22", "0"}, {"13", "22", "0"}, {"21", "0", "0"}}))
        << readFile(job.getWork().getWorkItems().at(0).getComparePairInfo().getReportFileName());
    const std::string jobReport = readFile(job.getWork().getJobInfo().getReportFileName());
    EXPECT_NE(jobReport.find("There is not enough resources currently to run"), std::string::npos) << jobReport;
    EXPECT_NE(jobReport.find("Retrying resource allocation for"), std::string::npos);
    EXPECT_TRUE(log_->contains("RunnerImp::doRetry() Resubmitting ("));
    EXPECT_EQ(factory_->getSortWaiters(), 0);
}

// No thread can be made: the run is refused with 3 and nothing of it stays
// booked or registered.
TEST_F(RunJobRetry, ARunWhoseThreadsCannotStartLeavesNothingBooked)
{
    start();
    RunJob job = prepared();
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // Room for what dispatch allocates, none for a thread's stack.
    const rlimit tight{static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (4u << 20),
                       before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const int answer = job.dispatch();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_EQ(answer, 3);
    EXPECT_TRUE(log_->contains("RunJob::run thread failed to start."));
    EXPECT_FALSE(job.isRunning());
    EXPECT_FALSE(job.getRunThread().isValid());
    EXPECT_EQ(factory_->getThreadsInUse(), 0);
    EXPECT_FALSE(factory_->findRunningJobByJobId(job.getJob().getId()).isRunning());
}

// A pair whose runner has recorded its runnable but that has entered no
// phase still reads as scheduled; the cancel marks it and also asks its
// runnable to stop. Pairs not taken up are only marked.
TEST_F(RunJobRetry, ACancelAlsoStopsAPairTakenUpBeforeItsFirstPhase)
{
    start();
    RunJob job = prepared();
    Work& work = job.getWork();
    ASSERT_EQ(work.createRunFiles(), 0);
    ASSERT_TRUE(work.publishStats());
    WorkItem first = work.getWorkItems().at(0);
    std::atomic<bool> recorded{false};
    std::atomic<bool> caught{false};
    RWThreadFunction runner = RWThreadFunction::make([&] {
        first.setRunnable(rwRunnable());
        recorded = true;
        try {
            for (;;) {
                rwServiceCancellation();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const RWCancellation&) {
            caught = true;
            throw;
        }
    });
    runner.start();
    while (!recorded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(job.cancel(RunID(work.getRunId().getRunId(), 1, 1)));
    EXPECT_EQ(runner.join(60000), RW_THR_COMPLETED);
    EXPECT_TRUE(caught.load());
    EXPECT_EQ(pairStates(job), (std::vector<int32_t>{2, 1, 1, 1}));
    EXPECT_TRUE(job.cancel(RunID(work.getRunId().getRunId(), 1, 2)));
    EXPECT_EQ(pairStates(job), (std::vector<int32_t>{2, 2, 1, 1}));
}

} // namespace
