// The end of a run when its history cannot be written or is not wanted, and
// a shutdown that waits for a run.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "FileText.h"
#include "RunJobFixture.h"
#include "app/korvessa2_0/settings/RunOptions.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Adds a count of the history rows across the four history tables.
class RunJobHistory : public RunJobFixture {
protected:
    size_t historyRows()
    {
        size_t count = 0;
        for (const char* table : {"JOB_RUNS", "GROUP_RUNS", "COMPARE_PAIR_RUNS", "COMPARE_PAIR_STATS"})
            count += rows(table, {"RUN_ID"}).size();
        return count;
    }
};

// A trigger refuses the group 2 row only, yet no history row of the run is left in any table, so
// the history is saved all or nothing; the reports and the registry still show a normal end.
TEST_F(RunJobHistory, AFailingRowLeavesNoHistoryButTheRunStillEnds)
{
    start();
    repositoryExec("CREATE TRIGGER refuse_group_2 BEFORE INSERT ON GROUP_RUNS WHEN NEW.GROUP_NUM = 2 "
                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    RunJob job = prepared();
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(historyRows(), 0u);
    EXPECT_TRUE(log_->contains("RunJobImp::run() (" + job.getWork().getRunId().asString() +
                               ") The run history was not saved: Execute failed: refused by the test."))
        << log_->text();
    // A row the repository refuses is no busy repository: the save is not tried again.
    EXPECT_FALSE(log_->contains("The repository is busy")) << log_->text();
    EXPECT_NE(readFile(job.getWork().getJobInfo().getReportFileName()).find("Job terminated normally."),
              std::string::npos);
    for (GroupInfo& group : job.getWork().getGroupInfos())
        EXPECT_NE(readFile(group.getReportFileName()).find("Group terminated normally."), std::string::npos);
    EXPECT_FALSE(factory_->findRunningJobByJobId(job.getJob().getId()).isRunning());
    EXPECT_EQ(factory_->getThreadsInUse(), 0);
}

TEST_F(RunJobHistory, AnOutOfSyncXMLOnlyRunWritesNoHistoryAndNoReports)
{
    start();
    // With GenerateOOSXML set the run writes no history and no report folder, yet still reaches
    // its final exit.
    RunJob job = prepared("J", {{RunOptions::GenerateOOSXML, "true"}});
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(historyRows(), 0u);
    struct stat info;
    // A failing stat means the data folder has no "rpt" folder.
    EXPECT_NE(stat((dataDir() + "/rpt").c_str(), &info), 0);
    EXPECT_TRUE(log_->contains("RunJobImp::run() (" + job.getWork().getRunId().asString() + ") Final exit"));
}

TEST_F(RunJobHistory, AShutdownThatWaitsReturnsAfterTheRunsNormalEnd)
{
    start();
    RunJob job = prepared();
    ASSERT_EQ(job.dispatch(), 0);
    // With false the shutdown waits, so when it returns the run thread has already completed and
    // join(0) needs no time.
    EXPECT_TRUE(factory_->stopRunningJobs(false));
    EXPECT_EQ(job.getRunThread().join(0), RW_THR_COMPLETED);
    // The waiting shutdown lets the run finish normally: status F, three pairs out of sync, none
    // cancelled.
    EXPECT_EQ(rows("JOB_RUNS", {"STATUS", "NUM_COMPARE_PAIRS_OOS", "NUM_COMPARE_PAIRS_CANCELLED"}),
              (Rows{{"F ", "3", "0"}}));
    EXPECT_FALSE(factory_->findRunningJobByJobId(job.getJob().getId()).isRunning());
}

} // namespace
