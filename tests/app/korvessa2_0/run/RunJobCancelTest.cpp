// Cancelling a run at job, group and pair level while its first pair is held
// in its initial compare (run option 1805 bit 1) on the run's one runner
// thread.
#include <string>
#include <vector>

#include "FileText.h"
#include "RunJobFixture.h"
#include "app/korvessa2_0/settings/RunOptions.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using States = std::vector<int32_t>;

const int32_t S = 1; // scheduled
const int32_t C = 2; // cancelled
const int32_t R = 3; // running

class RunJobCancel : public RunJobFixture {
protected:
    // Dispatches J on one thread; true once p1 is held after its first row.
    bool dispatchHeld(RunJob& job)
    {
        if (job.dispatch() != 0)
            return false;
        const std::string report = job.getWork().getWorkItems().at(0).getComparePairInfo().getReportFileName();
        return waitForText(report, "Comparing first row", 180000) && pairStates(job).at(0) == R;
    }
    RunJob heldJob()
    {
        return prepared("J", {{RunOptions::MaxParallelCompares, "1"}, {RunOptions::TracingServer, "1"}});
    }
};

TEST_F(RunJobCancel, AJobCancelStopsTheRunningPairAndSkipsTheRest)
{
    start();
    const size_t threadsBefore = threadCount();
    RunJob job = heldJob();
    ASSERT_TRUE(dispatchHeld(job));
    const size_t agentsWhileHeld = agentPids().size();
    const RunID runId = job.getWork().getRunId();
    EXPECT_TRUE(job.cancel(runId));
    ASSERT_TRUE(waitForEnd(job));

    EXPECT_EQ(pairStates(job), (States{C, C, C, C}));
    const std::vector<WorkItem>& items = job.getWork().getWorkItems();
    EXPECT_EQ(countText(readFile(items[0].getComparePairInfo().getReportFileName()), "Comparison was cancelled"), 1u);
    const std::string jobReport = readFile(job.getWork().getJobInfo().getReportFileName());
    for (const char* pair : {"p1", "p2", "p3", "q1"})
        EXPECT_NE(jobReport.find(std::string("Cancelled. Group (G") + (pair[0] == 'q' ? "2" : "1") +
                                 "), Compare Pair (" + pair + ")"),
                  std::string::npos)
            << pair << "\n"
            << jobReport;
    EXPECT_TRUE(log_->contains("RunJobImp::run() (" + runId.asString() + ") Normal exit"));
    EXPECT_EQ(rows("JOB_RUNS", {"STATUS", "NUM_COMPARE_PAIRS_CANCELLED"}), (Rows{{"C ", "4"}}));
    // No agent was started for the pairs after p1.
    EXPECT_EQ(agentPids().size(), agentsWhileHeld);
    expectNothingLeft(threadsBefore);
}

// One run, one cancel after another: each step's states of p1, p2, p3, q1.
TEST_F(RunJobCancel, AGroupOrPairCancelMarksOnlyWhatItNames)
{
    start();
    const size_t threadsBefore = threadCount();
    RunJob job = heldJob();
    ASSERT_TRUE(dispatchHeld(job));
    const uint32_t r = job.getWork().getRunId().getRunId();
    struct Step {
        RunID id;
        States states;
    } steps[] = {
        {RunID(r, 9, 0), {R, S, S, S}}, // a group the run does not have
        {RunID(r, 0, 1), {R, S, S, S}}, // a pair without its group
        {RunID(r, 2, 0), {R, S, S, C}},
        {RunID(r, 1, 2), {R, C, S, C}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(job.cancel(step.id));
        EXPECT_EQ(pairStates(job), step.states) << step.id.asString();
        RunningJobStatsHandle& jobStats = job.getWork().getJobInfo().getStatsHandle();
        EXPECT_EQ(jobStats.getState(), R) << step.id.asString();
    }
    job.cancel(RunID(r, 0, 0));
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(pairStates(job), (States{C, C, C, C}));
    expectNothingLeft(threadsBefore);
}

} // namespace
