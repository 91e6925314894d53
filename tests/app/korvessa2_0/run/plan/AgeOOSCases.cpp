// Ageing a planned compare pair's old out-of-sync files.
#include <string>

#include "FileText.h"
#include "PlanFixture.h"
#include "app/korvessa2_0/compare/oos/AgeOOS.h"
#include "app/korvessa2_0/run/plan/Work.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "support/RepositoryTestSupport.h"

TEST_P(PlanCases, AgeOOSKeepsTheNewestFilesInsideTheOutputDirectory)
{
    RunOptions options;
    Work work(options);
    work.prepare("daily run");
    ASSERT_EQ(work.createRunFiles(), 0);
    const WorkItem& p1 = work.getWorkItems()[0];
    // The purge below relies on this pair keeping its three newest out-of-sync files.
    ASSERT_EQ(p1.getSessionParams().getAgeOosFiles(), 3);

    // Six finished runs of p1, oldest first: one whose file lies outside the
    // out-of-sync directory, then five inside it.
    std::vector<std::string> files = {dir().write("outside.oos", "x")};
    for (int run = 31; run <= 35; ++run)
        files.push_back(dir().write("data/oos/daily_run/000000" + std::to_string(run) + "/G1/p1.oos", "x"));
    DBConnection c = connection();
    // Runs 30 to 35 start an hour apart from 01:00, so files[0] is the oldest and files[5] the
    // newest. Each run row names its file.
    for (size_t i = 0; i < files.size(); ++i) {
        QVComparePairRuns row(c);
        row.setRunId(static_cast<uint32_t>(30 + i));
        row.setGroupNum(1);
        row.setComparePairNum(1);
        row.setJobId(static_cast<uint32_t>(jobId_));
        row.setGroupId(static_cast<uint32_t>(groupIds_["G1"]));
        row.setComparePairId(static_cast<uint32_t>(pairIds_["p1"]));
        row.setStartDate(RWDateTime(2026, 3, 4, static_cast<int>(1 + i), 0, 0));
        row.setStopDate(RWDateTime(2026, 3, 4, static_cast<int>(1 + i), 30, 0));
        row.setOOSFileName(files[i]);
        ASSERT_EQ(row.insert(), 0);
    }

    const size_t mark = korvtest::logMark();
    // Of the six runs, the three newest keep their files. Of the three older ones, the two inside
    // the directory are deleted, and the one outside is left in place and logged.
    AgeOOS(p1).purge();
    EXPECT_TRUE(fileExists(files[0]));
    EXPECT_TRUE(logHas(mark, "outside.oos' lies outside the out-of-sync directory"));
    EXPECT_FALSE(fileExists(files[1]));
    EXPECT_FALSE(fileExists(files[2]));
    for (size_t i = 3; i < files.size(); ++i)
        EXPECT_TRUE(fileExists(files[i])) << files[i];

    // Items of another pair touch none of these.
    AgeOOS(work.getWorkItems()[1]).purge();
    for (size_t i = 3; i < files.size(); ++i)
        EXPECT_TRUE(fileExists(files[i])) << files[i];
}
