// The run's summary writers: the initial compare's summary (golden texts,
// an unset stop, a rate past 32 bits, concurrent updates), the confirm step's
// elapsed time, the job and group totals and the completion lines of a
// compare pair.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "RunPlanFixture.h"
#include "app/korvessa2_0/run/plan/ComparePairInfo.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

// Builds item_ around the pair named p1 from RunPlanFixture's plan and opens that pair's report
// here, closing it in the destructor, so every test writes into an open report.
class ReportSummaries : public ::testing::Test, public RunPlanFixture {
protected:
    ReportSummaries() : item_(item(pair("p1", 11), 1))
    {
        Report& report = item_.getComparePairInfo().getReport();
        report.open();
    }
    ~ReportSummaries() override { item_.getComparePairInfo().getReport().close(); }

    void setInitialCounts(uint64_t comparisons, uint64_t inserts, uint64_t updates, uint64_t deletes)
    {
        // The counters are written under StatsHandleLock, the same lock the summary writer's
        // readers go through.
        RunningComparePairStatsHandle& stats = item_.getComparePairInfo().getStatsHandle();
        StatsHandleLock lock(stats);
        stats.stats()->comparisonsExecuted = comparisons;
        stats.stats()->insertsOOSBeforeCOOS = inserts;
        stats.stats()->updatesOOSBeforeCOOS = updates;
        stats.stats()->deletesOOSBeforeCOOS = deletes;
    }

    void writeSummary() { item_.getComparePairInfo().getReport().writeInitialCompareSummary(pairInfo(), item_); }
    ComparePairInfo& pairInfo() { return item_.getComparePairInfo(); }

    WorkItem item_;
};

TEST_F(ReportSummaries, InitialCompareSummaryGolden)
{
    setInitialCounts(5000000, 3, 2, 1);
    item_.setInitialCompareStart(RWDateTime(2026, 12, 13, 17, 30, 0, 0));
    item_.setInitialCompareStop(RWDateTime(2026, 12, 13, 17, 30, 2, 500));
    writeSummary();
    // 5000000 comparisons over 2.5 s give 2000000 rows per second, so the rate uses the
    // milliseconds, while the elapsed time is truncated to 00:00:02. The Time line is the stop
    // time to the second followed by a period, and the out-of-sync total is 3 + 2 + 1 = 6.
    EXPECT_EQ("\n\n*** Summarizing Initial Row Comparison Step ***\n\n"
              "                          Time: 2026-12-13 17:30:02.\n"
              "                  Elapsed Time: 00:00:02\n"
              "         Comparisons performed: 5000000\n"
              "               Rows per second: 2000000\n"
              "              Rows out-of-sync: 6\n"
              "                       inserts: 3\n"
              "                       updates: 2\n"
              "                       deletes: 1\n"
              "\n\n",
              pairText("p1"));
}

TEST_F(ReportSummaries, InitialCompareSummaryEdgeCases)
{
    struct Case {
        const char* what;
        uint64_t comparisons;
        bool stopSet;
        int64_t elapsedMs;
        const char* elapsed;
        const char* rate;
    };
    // In the hours case the rate is 7200000 / 3723 s ≈ 1933.9, printed truncated as 1933.
    const Case cases[] = {
        // Without a stop time: now, no elapsed time, the count itself.
        {"stop unset", 1234, false, 0, "00:00:00", "1234"},
        // A rate past 32 bits prints whole.
        {"5e9 in one second", 5000000000ULL, true, 1000, "00:00:01", "5000000000"},
        // A stop before the start counts as no time.
        {"stop before start", 77, true, -5000, "00:00:00", "77"},
        {"hours", 7200000, true, 3723000, "01:02:03", "1933"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing and reopening truncates the file, so each case reads only its own summary.
        pairInfo().getReport().close();
        pairInfo().getReport().open();
        setInitialCounts(c.comparisons, 0, 0, 0);
        const RWDateTime start(2026, 1, 2, 3, 4, 5, 0);
        item_.setInitialCompareStart(start);
        // The stop is the start plus the case's milliseconds, or a null time when the case has no
        // stop.
        item_.setInitialCompareStop(c.stopSet ? RWDateTime::fromMilliseconds(start.milliSeconds() + c.elapsedMs)
                                              : RWDateTime(RWDateTime::setNull));
        // Read just before the call so the printed year can be checked against it.
        const RWDateTime before = RWDateTime::now();
        writeSummary();
        const std::string text = pairText("p1");
        EXPECT_NE(std::string::npos, text.find(std::string("Elapsed Time: ") + c.elapsed + "\n")) << text;
        EXPECT_NE(std::string::npos, text.find(std::string("Rows per second: ") + c.rate + "\n")) << text;
        if (!c.stopSet) {
            // The printed time is the time of the call, not the start.
            std::smatch m;
            ASSERT_TRUE(std::regex_search(text, m, std::regex("Time: (\\d{4})-(\\d\\d)-(\\d\\d) ")));
            EXPECT_EQ(before.year(), std::stoi(m[1]));
        }
    }
}

// The confirm step's elapsed time past an hour: its minutes are those of the
// last hour begun.
TEST_F(ReportSummaries, ConfirmSummaryOfAStepLongerThanAnHour)
{
    const RWDateTime start(2026, 1, 2, 3, 4, 5, 0);
    // 3723000 ms is 1 h 2 min 3 s, so the step prints 01:02:03.
    pairInfo().getReport().writeConfirmOOSSummary(start, RWDateTime::fromMilliseconds(start.milliSeconds() + 3723000),
                                                  7446, 0, *pairInfo().getStatsHandle().stats());
    const std::string text = pairText("p1");
    EXPECT_NE(std::string::npos, text.find("Elapsed Time: 01:02:03\n")) << text;
}

TEST_F(ReportSummaries, JobAndGroupTotals)
{
    JobStatsCounters& jobCounts = *job_.getStatsHandle().stats();
    jobCounts.withErrors = 1;
    jobCounts.withOOS = 2;
    jobCounts.withNoOOS = 3;
    jobCounts.cancelled = 4;
    // Only the group's withNoOOS is set, so its other totals print 0: the job's counters do not
    // reach the group's report.
    group_.getStatsHandle().stats()->withNoOOS = 2;
    // Each report is written from its own object's counters.
    job_.getReport().writeJobTotals(job_);
    group_.getReport().writeGroupTotals(group_);
    EXPECT_EQ("\n\n"
              "               Compare Pairs with Errors: 1\n"
              "          Compare Pairs with Out-Of-Sync: 2\n"
              "       Compare Pairs without Out-Of-Sync: 3\n"
              "                 Compare Pairs Cancelled: 4\n"
              "\n\n",
              jobText());
    EXPECT_EQ("\n\n"
              "               Compare Pairs with Errors: 0\n"
              "          Compare Pairs with Out-Of-Sync: 0\n"
              "       Compare Pairs without Out-Of-Sync: 2\n"
              "                 Compare Pairs Cancelled: 0\n"
              "\n\n",
              groupText());
}

TEST_F(ReportSummaries, CompletionOutcomes)
{
    // The run state the pair's run ends in says the same as its completion
    // line: a pair that failed and was cancelled is cancelled in both.
    struct Case {
        bool cancelled;
        int errors;
        uint64_t rowsOOS;
        const char* outcome;
        RunState::State endState;
    };
    const Case cases[] = {
        {true, 2, 9, "Cancelled", RunState::state_cancelled},
        {true, 0, 0, "Cancelled", RunState::state_cancelled},
        {false, 1, 9, "Abended with errors", RunState::state_error},
        {false, 0, 5, "Completed with 5 out-of-sync", RunState::state_finished},
        {false, 0, 0, "Completed in-sync", RunState::state_finished},
    };
    // The stop time on the pair's stats is the timestamp every completion line starts with.
    pairInfo().getStatsHandle().setStopTime(RWDateTime(2026, 12, 13, 18, 1, 2, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        pairInfo().getStatsHandle().stats()->rowsOOS = c.rowsOOS;
        // The same pair ends in the job and in its group each time.
        job_.getReport().writeCompletion(job_, group_, pairInfo(), c.errors, c.cancelled);
        // endState ranks outcomes the same way as the completion text: cancellation wins over
        // errors, and errors win over out-of-sync rows.
        EXPECT_EQ(c.endState, RunState::endState(c.errors, c.cancelled));
        EXPECT_NE(std::string::npos, jobText().find(std::string("\n2026-12-13 18:01:02. ") + c.outcome +
                                                    ". Group (G1), Compare Pair (p1). (3) Remaining\n"))
            << jobText();
        EXPECT_NE(std::string::npos, groupText().find(std::string("\n2026-12-13 18:01:02. ") + c.outcome +
                                                      ". Compare Pair (p1). (2) Remaining\n"))
            << groupText();
    }
}

TEST_F(ReportSummaries, CompletionOfTheLastPairAndAnUnsetStop)
{
    // With these counters left at zero the same completion shows (3) and (2) remaining; counting
    // all three of the job's pairs and one of the group's brings them to (0) and (1).
    JobStatsCounters& jobCounts = *job_.getStatsHandle().stats();
    jobCounts.withOOS = 1;
    jobCounts.withNoOOS = 2; // all three counted
    group_.getStatsHandle().stats()->cancelled = 1;
    const RWDateTime before = RWDateTime::now();
    // Called on the pair's own report, yet the lines go to the job and group reports; no stop time
    // is set on the stats, so the line carries the time of the call.
    pairInfo().getReport().writeCompletion(job_, group_, pairInfo(), 0, false);
    EXPECT_NE(std::string::npos, jobText().find("Completed in-sync. Group (G1), Compare Pair (p1). (0) Remaining\n"))
        << jobText();
    EXPECT_NE(std::string::npos, groupText().find("Completed in-sync. Compare Pair (p1). (1) Remaining\n"))
        << groupText();
    std::smatch m;
    const std::string text = jobText();
    // The year of the first timestamp must match the clock read just before the call.
    ASSERT_TRUE(std::regex_search(text, m, std::regex("\n(\\d{4})-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\. ")));
    EXPECT_EQ(before.year(), std::stoi(m[1]));
    EXPECT_EQ("", pairText("p1")) << "the pair's own report gets nothing";
}

// Meant to run under ThreadSanitizer too (KORV_SANITIZE_THREAD): the writer
// reads the counters while another thread adds batches to them.
TEST_F(ReportSummaries, SummaryWhileCountsAreAdded)
{
    RunningComparePairStatsHandle& stats = pairInfo().getStatsHandle();
    stats.startPhase(2);
    std::atomic<bool> stop{false};
    // Until told to stop, the adder keeps adding a delta of one insert and ten matches and raises
    // comparisonsExecuted under the lock, so each summary reads counters that are changing.
    std::thread adder([&] {
        InitialCompareDelta delta;
        delta.inserts = 1;
        delta.matches = 10;
        while (!stop.load()) {
            stats.addInitialCompareCounts(delta);
            StatsHandleLock lock(stats);
            stats.stats()->comparisonsExecuted += 11;
        }
    });
    for (int i = 0; i < 50; ++i)
        writeSummary();
    stop = true;
    adder.join();
    // Fifty headings in the file show that every summary was written whole while the counters
    // moved.
    EXPECT_EQ(50u, countText(pairText("p1"), "*** Summarizing Initial Row Comparison Step ***"));
}

} // namespace
