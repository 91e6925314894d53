// The two items over a compare pair's previous run, against korvagent on
// loopback and an SQLite repository behind the process-wide pool: the review
// (doReviewOOS) confirms the previous run's out-of-sync rows again, the
// out-of-sync XML only item (doGenerateOOSXML) exports them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ComparisonFixture.h"
#include "FileText.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "support/TestDatabases.h"

namespace {

using P = QVProfile;

class Review : public ComparisonFixture {
protected:
    // Each test gets a fresh SQLite repository with the process-wide Persistence instance over it,
    // checked as valid before the test runs.
    void SetUp() override
    {
        ComparisonFixture::SetUp();
        std::string why;
        ASSERT_TRUE(korvtest::createSqliteRepository(repository_, why)) << why;
        Persistence::instance(2, DBTypeSarvexQtl, "", "", "", repository_, "");
        ASSERT_TRUE(Persistence::instance()->isValid());
    }
    void TearDown() override
    {
        // The Persistence instance is deleted and the repository file removed before the base
        // fixture tears down.
        delete Persistence::getInstance();
        if (!repository_.empty())
            std::remove(repository_.c_str());
        ComparisonFixture::TearDown();
    }

    // Compares table T (22 differences) and stores the run as the pair's
    // previous run (41, 1, 1) with its out-of-sync file and XML directory.
    void runPrevious()
    {
        // The first comparison of table T; its out-of-sync file holds 0 + 10 + 5 + 7 = 22 rows.
        WorkItem first = comparison(tablePair("T"), comparisonSettings({}));
        ASSERT_EQ(RunState::state_finished, execute(first).state);
        previousOos_ = first.getComparePairInfo().getOosFileName();
        ASSERT_EQ((std::vector<int>{0, 10, 5, 7}), optypeCounts(previousOos_));
        // The previous run is stored by hand under run 41, group 1 and pair 1, with the 22 rows
        // and the out-of-sync file and XML directory the review reads; insert must return 0.
        QVComparePairRuns run(DBConnection(*Persistence::getInstance()));
        run.setRunId(41);
        run.setGroupNum(1);
        run.setComparePairNum(1);
        run.setJobId(3); // the plan's job and group statistics ids
        run.setGroupId(7);
        run.setComparePairId(11);
        run.setStartDate(RWDateTime(2026, 3, 4, 10, 0, 0));
        run.setStopDate(RWDateTime(2026, 3, 4, 10, 5, 0));
        run.setNumRowsOOS(22);
        run.setOOSFileName(previousOos_);
        run.setOOSXMLDirectory(xmlDir_);
        ASSERT_EQ(0, run.insert());
    }

    QVComparePairRuns storedPrevious()
    {
        // Reads the stored run back by the same three numbers with ExactRun, so tests can see what
        // the item changed in it.
        QVComparePairRuns run(DBConnection(*Persistence::getInstance()));
        run.setRunId(41);
        run.setGroupNum(1);
        run.setComparePairNum(1);
        EXPECT_EQ(0, run.load(QVComparePairRuns::ExactRun));
        return run;
    }

    // This run's item, writing its out-of-sync file beside the previous one.
    WorkItem reviewItem(const SessionParams& settings, const QVComparePair& pair = tablePair("T"))
    {
        WorkItem item = comparison(pair, settings);
        // The review writes its own out-of-sync file in dir_ under another name, so the previous
        // file stays as it was, while the XML output shares the previous run's directory.
        item.getComparePairInfo().setOosFileName(dir_.file("p1.review.oos"));
        item.getComparePairInfo().setOosXmlDirectory(xmlDir_);
        item.getComparePairInfo().setOosXmlFileName("p1.review");
        return item;
    }

    uint64_t counter(const WorkItem& item, StatsCounter<uint64_t> ComparePairStatsCounters::*field)
    {
        // Reads one counter through a pointer to member, under the stats lock.
        RunningComparePairStatsHandle& stats = item.getComparePairInfo().getStatsHandle();
        StatsHandleLock lock(stats);
        return (stats.stats()->*field).load();
    }

    std::string repository_;
    std::string previousOos_;
    // dir_ belongs to the base fixture, which is built before this member is initialised.
    std::string xmlDir_ = dir_.makeDir("oosxml");
};

TEST_F(Review, ConfirmsThePreviousRowsAgain)
{
    runPrevious();
    // One of the 22 rows repaired in the target since.
    sqliteExec(targetDatabase(), "UPDATE T SET NAME = 'name 1000' WHERE ID = 1000;");
    WorkItem item = reviewItem(comparisonSettings({}));
    const Execution e = execute(item, "doReviewOOS");
    sqliteExec(targetDatabase(), "UPDATE T SET NAME = 'changed' WHERE ID = 1000;");
    EXPECT_EQ(RunState::state_finished, e.state) << pairText("p1");
    EXPECT_EQ(0, e.errors);
    // 21 = 22 - 1: the repaired row leaves the second count (10 to 9) and is counted as in sync,
    // while the stats count all 21 among updatesOOSBeforeCOOS.
    EXPECT_EQ(21u, e.outOfSync);
    EXPECT_EQ((std::vector<int>{0, 9, 5, 7}), optypeCounts(dir_.file("p1.review.oos")));
    EXPECT_EQ(21u, counter(item, &ComparePairStatsCounters::updatesOOSBeforeCOOS));
    EXPECT_EQ(1u, counter(item, &ComparePairStatsCounters::inSyncBeforeCOOS));
    EXPECT_NE(std::string::npos, pairText("p1").find("Comparison terminated normally.")) << pairText("p1");
    EXPECT_NE(std::string::npos, jobText().find("Completed with 21 out-of-sync. Group (G1), Compare Pair (p1)."));
    // The stored previous run still names its own file after the review.
    EXPECT_EQ(previousOos_, storedPrevious().getOOSFileName());
    expectNothingLeft();
}

TEST_F(Review, PairThatNeverRanHasNoPreviousRun)
{
    QVComparePair other = tablePair("T");
    other.setId(12);
    // Id 12 has no stored run, and none is stored in this test anyway, so the review fails with
    // one error.
    WorkItem item = reviewItem(comparisonSettings({}), other);
    const Execution e = execute(item, "doReviewOOS");
    EXPECT_EQ(RunState::state_error, e.state);
    EXPECT_EQ(1, e.errors);
    EXPECT_NE(std::string::npos, pairText("p1").find("Previous run data could not be found.\n"));
    EXPECT_NE(std::string::npos, jobText().find("Abended with errors. Group (G1), Compare Pair (p1)."));
    // The job counts the pair as failed and no longer running.
    EXPECT_EQ(1, int(job_.getStatsHandle().stats()->withErrors));
    EXPECT_EQ(0, int(job_.getStatsHandle().stats()->running));
}

// Format "xml": the new file is exported, then removed with its output, and
// the previous run no longer names its binary file.
TEST_F(Review, XmlFormatExportsAndForgetsTheBinaryFile)
{
    runPrevious();
    // Format xml, and all 22 rows are still out of sync because nothing was repaired.
    WorkItem item = reviewItem(comparisonSettings({{P::ProfileGeneralOOSFormat, "xml"}}));
    const Execution e = execute(item, "doReviewOOS");
    EXPECT_EQ(RunState::state_finished, e.state) << pairText("p1");
    EXPECT_EQ(22u, e.outOfSync);
    // The export's p1.review.oosxml and p1.review.0 appear in the XML directory; the binary file
    // is gone, and neither the item nor the stored previous run names one.
    EXPECT_TRUE(fileExists(xmlDir_ + "/p1.review.oosxml"));
    EXPECT_TRUE(fileExists(xmlDir_ + "/p1.review.0"));
    EXPECT_FALSE(fileExists(dir_.file("p1.review.oos")));
    EXPECT_EQ("", item.getComparePairInfo().getOosFileName());
    EXPECT_EQ("", storedPrevious().getOOSFileName());
}

TEST_F(Review, OutOfSyncXmlOnlyExportsThePreviousRun)
{
    runPrevious();
    const std::string reportsBefore = dir_.file("p1.rpt");
    // The previous run's pair report is removed so the check below shows whether this item writes
    // one.
    std::remove(reportsBefore.c_str());
    // withOOS already counts the pair from the previous run.
    const int withOOSBefore = job_.getStatsHandle().stats()->withOOS; // the previous run's
    WorkItem item = comparison(tablePair("T"), comparisonSettings({}));
    const Execution e = execute(item, "doGenerateOOSXML");
    EXPECT_EQ(RunState::state_finished, e.state);
    EXPECT_EQ(0, e.errors);
    EXPECT_EQ(22u, e.outOfSync);
    // The export is named after the pair and recorded on the stored previous run.
    EXPECT_EQ("p1.oosxml", storedPrevious().getOOSXMLFileName());
    EXPECT_TRUE(fileExists(xmlDir_ + "/p1.oosxml"));
    EXPECT_TRUE(fileExists(xmlDir_ + "/p1.0"));
    EXPECT_FALSE(fileExists(reportsBefore)) << "no compare-pair report";
    // This item ends with out-of-sync rows, so withOOS rises by one and nothing is left running.
    EXPECT_EQ(withOOSBefore + 1, int(job_.getStatsHandle().stats()->withOOS));
    EXPECT_EQ(0, int(job_.getStatsHandle().stats()->running));
}

TEST_F(Review, OutOfSyncXmlOnlyWithoutAPreviousRunWritesNothing)
{
    // With no previous run stored, the item finishes without errors and writes neither a report
    // nor an export.
    WorkItem item = comparison(tablePair("T"), comparisonSettings({}));
    const Execution e = execute(item, "doGenerateOOSXML");
    EXPECT_EQ(RunState::state_finished, e.state);
    EXPECT_EQ(0, e.errors);
    EXPECT_FALSE(fileExists(dir_.file("p1.rpt")));
    EXPECT_FALSE(fileExists(xmlDir_ + "/p1.oosxml"));
    // The pair still ends, so its job counts it.
    EXPECT_EQ(1, int(job_.getStatsHandle().stats()->withNoOOS));
    EXPECT_EQ(0, int(job_.getStatsHandle().stats()->running));
}

} // namespace
