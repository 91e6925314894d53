// Whole job runs through the run-job factory and RunJobImp: job J compares
// three differing pairs and one identical pair over two korvagent managers,
// then its history, reports and registry are checked.
#include <string>
#include <vector>

#include "FileText.h"
#include "RunJobFixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class RunJobEndToEnd : public RunJobFixture { };

// Returns the tail of `text` from just after the (count + 1)th newline counted from the end, which
// for text ending in a newline is its last `count` lines; for example "a\nb\nc\n" with count 1
// gives "c\n".
std::string lastLines(const std::string& text, size_t count)
{
    size_t at = text.size();
    // The first search lands on the trailing newline itself, so count + 1 searches are needed to
    // step back over `count` lines; the loop also stops when a newline sits at position 0.
    for (size_t i = 0; i <= count && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    // npos means the text has fewer lines than asked, so all of it is returned.
    return at == std::string::npos ? text : text.substr(at + 1);
}

TEST_F(RunJobEndToEnd, AJobRunsEveryPairAndRecordsItsHistory)
{
    start();
    RunJob job = prepared();
    // The run id is read before dispatch so that the second run can be checked against r + 1.
    const uint32_t r = job.getWork().getRunId().getRunId();
    const std::string run = "RunJobImp::run() (" + job.getWork().getRunId().asString() + ")";
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(job));

    const std::string log = log_->text();
    // Each marker must appear, and in this order, in the run's own log lines; the two spaces
    // before "All submitted" match the logged text exactly.
    const size_t submitted = log.find(run + "  All submitted");
    const size_t normal = log.find(run + " Normal exit");
    const size_t final = log.find(run + " Final exit");
    ASSERT_NE(submitted, std::string::npos) << log;
    ASSERT_NE(normal, std::string::npos) << log;
    ASSERT_NE(final, std::string::npos);
    EXPECT_LT(submitted, normal);
    EXPECT_LT(normal, final);

    const std::string id = std::to_string(r);
    // Four pairs, three of them out of sync (G1's) and one in sync (Q); the status column is
    // compared with its trailing space.
    EXPECT_EQ(rows("JOB_RUNS",
                   {"RUN_ID", "NUM_COMPARE_PAIRS", "NUM_COMPARE_PAIRS_OOS", "NUM_COMPARE_PAIRS_NO_OOS",
                    "NUM_COMPARE_PAIRS_ERRORS", "NUM_COMPARE_PAIRS_CANCELLED", "STATUS"}),
              (Rows{{id, "4", "3", "1", "0", "0", "F "}}));
    EXPECT_EQ(rows("GROUP_RUNS", {"GROUP_NUM", "NUM_COMPARE_PAIRS", "NUM_COMPARE_PAIRS_OOS", "STATUS"}),
              (Rows{{"1", "3", "3", "F "}, {"2", "1", "0", "F "}}));
    // The GROUP_NUM * 10 + COMPARE_PAIR_NUM expression gives each pair one sortable key, for
    // example group 1 pair 3 is 13. For G1's pairs 10005 rows are compared (10000 source keys plus
    // 5 extra target keys), with 7 inserts for the missing rows, 5 deletes for the extra ones, 10
    // updates, and 7 + 5 + 10 = 22 rows out of sync.
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS",
                   {"GROUP_NUM * 10 + COMPARE_PAIR_NUM", "NUM_ROWS_COMPARED", "NUM_INSERTS", "NUM_DELETES",
                    "NUM_UPDATES", "NUM_ROWS_OOS", "NUM_ERRORS", "STATUS"}),
              (Rows{{"11", "10005", "7", "5", "10", "22", "0", "F "},
                    {"12", "10005", "7", "5", "10", "22", "0", "F "},
                    {"13", "10005", "7", "5", "10", "22", "0", "F "},
                    {"21", "10000", "0", "0", "0", "0", "0", "F "}}));
    // Every pair's run row must name a report file and an out-of-sync file that exist on disk.
    for (const auto& paths : rows("COMPARE_PAIR_RUNS", {"COMPARE_PAIR_NUM", "RPT_FILE_NAME", "OOS_FILE_NAME"})) {
        EXPECT_TRUE(fileExists(paths[1])) << paths[1];
        EXPECT_TRUE(fileExists(paths[2])) << paths[2];
    }
    // start() is called without server sort here, so the sort times stay NULL.
    EXPECT_EQ(rows("COMPARE_PAIR_STATS",
                   {"GROUP_NUM * 10 + COMPARE_PAIR_NUM", "INITCMP_TOTAL_ROWS", "NSORT_SRC_START_TIME",
                    "NSORT_TARG_STOP_TIME"}),
              (Rows{{"11", "10000", "NULL", "NULL"},
                    {"12", "10000", "NULL", "NULL"},
                    {"13", "10000", "NULL", "NULL"},
                    {"21", "10000", "NULL", "NULL"}}));

    const std::string jobReport = readFile(job.getWork().getJobInfo().getReportFileName());
    // The summary must fall within the report's closing lines, and the termination line within its
    // last two.
    EXPECT_NE(lastLines(jobReport, 8).find("Compare Pairs with Out-Of-Sync: 3"), std::string::npos) << jobReport;
    EXPECT_NE(lastLines(jobReport, 2).find("Job terminated normally."), std::string::npos) << jobReport;
    for (GroupInfo& group : job.getWork().getGroupInfos()) {
        const std::string groupReport = readFile(group.getReportFileName());
        EXPECT_NE(lastLines(groupReport, 8).find("Compare Pairs Cancelled: 0"), std::string::npos) << groupReport;
        EXPECT_NE(lastLines(groupReport, 2).find("Group terminated normally."), std::string::npos) << groupReport;
    }

    // The job has left the registry and runs again at once.
    EXPECT_FALSE(factory_->findRunningJobByJobId(job.getJob().getId()).isRunning());
    // Every thread the run booked has been given back.
    EXPECT_EQ(factory_->getThreadsInUse(), 0);
    RunJob again = prepared();
    // A new run of the same job takes the next run id.
    EXPECT_EQ(again.getWork().getRunId().getRunId(), r + 1);
    ASSERT_EQ(again.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(again));
    // Each run adds its own JOB_RUNS row.
    EXPECT_EQ(rows("JOB_RUNS", {"RUN_ID"}).size(), 2u);
}

} // namespace
