// Whole comparisons (RunningWorkItemImp::doCompare) against two korvagent
// managers on loopback: counts, the out-of-sync file, report and log lines,
// limits, failures, cancellation, and that every way out counts the pair
// once in its job and group.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ComparisonFixture.h"
#include "FreePort.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

using P = QVProfile;

const std::string kHead = "RunningWorkItemImp::doCompare() (threadId=";

class DoCompare : public ComparisonFixture {
protected:
    // The pair is counted once: done in its job and group, nothing running.
    void expectCountedOnce(bool withErrors, bool cancelled = false)
    {
        const JobStatsCounters& job = *job_.getStatsHandle().stats();
        const JobStatsCounters& group = *group_.getStatsHandle().stats();
        for (const JobStatsCounters* counts : {&job, &group}) {
            EXPECT_EQ(0, int(counts->running));
            EXPECT_EQ(1, int(counts->executed));
            EXPECT_EQ(withErrors ? 1 : 0, int(counts->withErrors));
            EXPECT_EQ(cancelled ? 1 : 0, int(counts->cancelled));
        }
        // Finished (4), or cancelled (2) when it ended cancelled.
        EXPECT_EQ(cancelled ? 2 : 4, int(item_.getComparePairInfo().getStatsHandle().getState()));
    }
    uint64_t counter(StatsCounter<uint64_t> ComparePairStatsCounters::*field)
    {
        RunningComparePairStatsHandle& stats = item_.getComparePairInfo().getStatsHandle();
        StatsHandleLock lock(stats);
        return (stats.stats()->*field).load();
    }
    std::string pairText() const { return RunPlanFixture::pairText("p1"); }
    std::string oosFile() const { return item_.getComparePairInfo().getOosFileName(); }

    WorkItem item_;
};

TEST_F(DoCompare, FindsEveryDifferenceAndConfirmsIt)
{
    item_ = comparison(tablePair("T"), comparisonSettings({}));
    const Execution e = execute(item_);
    EXPECT_FALSE(e.cancellationLeft);
    EXPECT_EQ(RunState::state_finished, e.state);
    EXPECT_EQ(0, e.errors);
    EXPECT_EQ(22u, e.outOfSync);
    EXPECT_EQ(10005u, e.rowsCompared);
    EXPECT_EQ(10005u, counter(&ComparePairStatsCounters::comparisonsExecuted));
    EXPECT_EQ(10u, counter(&ComparePairStatsCounters::updatesOOSBeforeCOOS));
    EXPECT_EQ(7u, counter(&ComparePairStatsCounters::insertsOOSBeforeCOOS));
    EXPECT_EQ(5u, counter(&ComparePairStatsCounters::deletesOOSBeforeCOOS));
    EXPECT_EQ(10u, counter(&ComparePairStatsCounters::updatesOOS));
    EXPECT_EQ(7u, counter(&ComparePairStatsCounters::insertsOOS));
    EXPECT_EQ(5u, counter(&ComparePairStatsCounters::deletesOOS));
    EXPECT_EQ(22u, counter(&ComparePairStatsCounters::rowsOOS));
    EXPECT_EQ((std::vector<int>{0, 10, 5, 7}), optypeCounts(oosFile()));

    const std::string text = pairText();
    for (const char* line :
         {"Comparing first row at ", "Initial Compare Source Agent Information:",
          "Initial Compare Target Agent Information:", "Comparisons performed: 10005", "Rows out-of-sync: 22"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
    const std::string last = "Comparison terminated normally.\n";
    EXPECT_EQ(text.size() - last.size(), text.rfind(last)) << text;
    EXPECT_NE(std::string::npos, jobText().find("Completed with 22 out-of-sync. Group (G1), Compare Pair (p1)."))
        << jobText();
    EXPECT_NE(std::string::npos, groupText().find("Completed with 22 out-of-sync. Compare Pair (p1)."));
    EXPECT_TRUE(log_.contains(") Comparing first row."));
    EXPECT_TRUE(log_.contains("  writing EOF to MOOS"));
    expectCountedOnce(false);
    expectNothingLeft();
}

// The same differences under other keys and settings.
TEST_F(DoCompare, SameCountsUnderOtherKeysAndConfirmForms)
{
    struct Case {
        const char* what;
        QVComparePair pair;
        SessionParams settings;
        uint64_t updatesAfter, insertsAfter, deletesAfter;
    };
    const std::vector<Case> cases = {
        {"text keys", tablePair("TK", {"K"}, true), comparisonSettings({}), 10, 7, 5},
        {"two-column key", tablePair("T2", {"A", "B"}), comparisonSettings({}), 10, 7, 5},
        {"serial confirm step", tablePair("T"), comparisonSettings({{P::COOSConcurrent, "false"}}), 10, 7, 5},
        // Skipped, the records are copied unconfirmed: the same file, and the
        // confirm step counts nothing.
        {"confirm step skipped", tablePair("T"), comparisonSettings({{P::DoCOOSStep, "false"}}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item_ = comparison(c.pair, c.settings);
        const Execution e = execute(item_);
        EXPECT_EQ(RunState::state_finished, e.state);
        EXPECT_EQ(0, e.errors);
        EXPECT_EQ(10005u, e.rowsCompared);
        EXPECT_EQ(22u, e.outOfSync);
        EXPECT_EQ(10u, counter(&ComparePairStatsCounters::updatesOOSBeforeCOOS));
        EXPECT_EQ(7u, counter(&ComparePairStatsCounters::insertsOOSBeforeCOOS));
        EXPECT_EQ(5u, counter(&ComparePairStatsCounters::deletesOOSBeforeCOOS));
        EXPECT_EQ(c.updatesAfter, counter(&ComparePairStatsCounters::updatesOOS));
        EXPECT_EQ(c.insertsAfter, counter(&ComparePairStatsCounters::insertsOOS));
        EXPECT_EQ(c.deletesAfter, counter(&ComparePairStatsCounters::deletesOOS));
        EXPECT_EQ((std::vector<int>{0, 10, 5, 7}), optypeCounts(oosFile()));
        EXPECT_NE(std::string::npos, pairText().find("Comparison terminated normally.")) << pairText();
    }
}

// A row whose nullable unique key is NULL exists only in the source: one
// missing insert and nothing else, wherever the agents put nulls.
TEST_F(DoCompare, NullKeyOnlyInTheSourceIsOneMissingInsert)
{
    item_ = comparison(tablePair("NU", {"U"}), comparisonSettings({}));
    const Execution e = execute(item_);
    EXPECT_EQ(RunState::state_finished, e.state);
    EXPECT_EQ(3u, e.rowsCompared);
    EXPECT_EQ(1u, e.outOfSync);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), optypeCounts(oosFile()));
}

TEST_F(DoCompare, LimitsStopTheMergeAndIdenticalOrEmptyTablesWriteNothing)
{
    struct Case {
        const char* what;
        const char* table;
        SessionParams settings;
        std::vector<int> optypes;
        uint64_t rowsCompared;
        std::vector<std::string> reportHas, reportLacks, logHas;
    };
    const std::vector<Case> cases = {
        {"maximum out of sync 2",
         "T",
         comparisonSettings({{P::InitCompRptMaxRecsOOS, "2"}}),
         {0, 1, 0, 1}, // ID 1000 changed, 1001 missing
         1001,
         {"Maximum records out of sync 2 reached in initial compare step"},
         {},
         {"stop source agent before EOF", "stop target agent before EOF"}},
        {"row limit 10",
         "T",
         comparisonSettings({{P::InitCompRptLimitInputRows, "10"}}),
         {0, 0, 0, 0},
         10,
         {"*** Terminating initial comparison, row limit reached (10) ***"},
         {},
         {"stop source agent before EOF", "stop target agent before EOF"}},
        {"identical", "SAME", comparisonSettings({}), {0, 0, 0, 0}, 500, {"Comparing first row"}, {}, {}},
        {"empty", "EMPTY", comparisonSettings({}), {0, 0, 0, 0}, 0, {}, {"Comparing first row"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item_ = comparison(tablePair(c.table), c.settings);
        const Execution e = execute(item_);
        EXPECT_EQ(RunState::state_finished, e.state);
        EXPECT_EQ(c.rowsCompared, e.rowsCompared);
        EXPECT_EQ(c.optypes, optypeCounts(oosFile()));
        const std::string text = pairText();
        for (const std::string& line : c.reportHas)
            EXPECT_NE(std::string::npos, text.find(line)) << line;
        for (const std::string& line : c.reportLacks)
            EXPECT_EQ(std::string::npos, text.find(line)) << line;
        for (const std::string& line : c.logHas)
            EXPECT_TRUE(log_.contains(line)) << line;
    }
    expectNothingLeft();
}

TEST_F(DoCompare, RecordDetailsAndWarnings)
{
    struct Case {
        const char* what;
        const char* table;
        SessionParams settings;
        std::vector<std::string> reportHas, reportLacks;
    };
    const std::vector<Case> cases = {
        {"record details",
         "T",
         comparisonSettings({{P::InitCompRptDtlsOutRecordDtls, "true"}}),
         {"Mismatched row (missing update):", "Mismatched row (missing delete):", "Mismatched row (missing insert):"},
         {"Row in sync"}},
        {"in-sync rows reported", "SAME", comparisonSettings({{P::ReportInSyncRows, "true"}}), {"Row in sync"}, {}},
        {"warnings, threshold 0",
         "T",
         comparisonSettings({{P::InitCompRptDtls, "warning"}, {P::InitCompRptDtlsErrAlarmThreshold, "0"}}),
         {"tables out-of-sync: source main.T, target main.T, rows 22\n"},
         {"tables in sync"}},
        {"warnings, identical tables",
         "SAME",
         comparisonSettings({{P::InitCompRptDtls, "warning"}, {P::InitCompRptDtlsErrAlarmThreshold, "0"}}),
         {"tables in sync: source main.SAME, target main.SAME\n"},
         {"tables out-of-sync"}},
        {"warnings, threshold 30",
         "T",
         comparisonSettings({{P::InitCompRptDtls, "warning"}, {P::InitCompRptDtlsErrAlarmThreshold, "30"}}),
         {},
         {"tables out-of-sync", "tables in sync"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item_ = comparison(tablePair(c.table), c.settings);
        EXPECT_EQ(RunState::state_finished, execute(item_).state);
        const std::string text = pairText();
        for (const std::string& line : c.reportHas)
            EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text.substr(0, 3000);
        for (const std::string& line : c.reportLacks)
            EXPECT_EQ(std::string::npos, text.find(line)) << line;
    }
}

TEST_F(DoCompare, FailuresEndInErrorAndCountThePairOnce)
{
    // The target manager unreachable.
    {
        item_ = comparison(tablePair("T"), comparisonSettings({}), uint16_t(freePort()));
        const Execution e = execute(item_);
        EXPECT_EQ(RunState::state_error, e.state);
        EXPECT_EQ(1, e.errors);
        const std::string text = pairText();
        const size_t info = text.find("Initial Compare Source Agent Information:");
        const size_t failed = text.find("Could not start target RHS agent.");
        EXPECT_NE(std::string::npos, info);
        EXPECT_NE(std::string::npos, failed);
        EXPECT_LT(info, failed);
        EXPECT_NE(std::string::npos, text.find("Comparison terminated with errors.")) << text;
        EXPECT_NE(std::string::npos, jobText().find("Abended with errors. Group (G1), Compare Pair (p1)."));
        expectCountedOnce(true);
    }
    expectNothingLeft();
}

TEST_F(DoCompare, TargetAgentEndingAfterItsFirstBlockStopsTheComparison)
{
    item_ = comparison(tablePair("T"), comparisonSettings({}), endingTargetPort());
    const Execution e = execute(item_);
    EXPECT_EQ(RunState::state_error, e.state);
    EXPECT_GE(e.errors, 1);
    const std::string text = pairText();
    EXPECT_NE(std::string::npos, text.find("Error from target RHS. (")) << text;
    EXPECT_NE(std::string::npos, text.find("Comparison terminated with errors.")) << text;
    EXPECT_TRUE(log_.contains("  (num_errors > 0)  will stop target RHS"));
    EXPECT_TRUE(log_.contains("  (num_errors > 0)  will stop source RHS"));
    EXPECT_NE(std::string::npos, jobText().find("Abended with errors."));
    expectCountedOnce(true);
    expectNothingLeft();
}

// The pair's report path is taken by a directory: only the "Submitted" lines,
// the log's "File open error", and the pair finished with one error.
TEST_F(DoCompare, ReportThatDoesNotOpenFinishesThePairWithOneError)
{
    item_ = comparison(tablePair("T"), comparisonSettings({}));
    dir_.makeDir("p1.rpt");
    const Execution e = execute(item_);
    EXPECT_EQ(RunState::state_error, e.state);
    EXPECT_EQ(1, e.errors);
    EXPECT_NE(std::string::npos, jobText().find("Submitted (1 of 3) Group (G1), Compare Pair (p1)"));
    EXPECT_NE(std::string::npos, groupText().find("Submitted (1 of 2) Compare Pair (p1)"));
    EXPECT_TRUE(log_.contains("File open error ("));
    EXPECT_NE(std::string::npos, jobText().find("Abended with errors. Group (G1), Compare Pair (p1)."));
    EXPECT_EQ(1, int(item_.getComparePairInfo().getStatsHandle().stats()->errors));
    expectCountedOnce(true);
}

// A pair held in its initial compare (sleep after each match) whose runner is
// asked to cancel: streams and confirm step cancelled, one "cancelled" line,
// the cancellation leaves doCompare, nothing left behind.
TEST_F(DoCompare, CancellationDuringTheInitialCompare)
{
    options_.setOption(RunOptions::TracingServer, "1");
    item_ = comparison(tablePair("T"), comparisonSettings({}));
    const std::string reportPath = dir_.file("p1.rpt");
    const Execution e = execute(item_, "doCompare", [&](RWRunnable& runner) {
        ASSERT_TRUE(waitForText(reportPath, "Comparing first row at"));
        runner.requestCancellation();
    });
    EXPECT_TRUE(e.cancellationLeft);
    EXPECT_EQ(RunState::state_cancelled, e.state);
    const std::string text = pairText();
    EXPECT_EQ(1u, countText(text, "Comparison was cancelled\n"));
    EXPECT_TRUE(log_.contains("  Caught RWCancellation  START CANCELLATION."));
    EXPECT_TRUE(log_.contains("  Caught RWCancellation  will cancel target RHS"));
    // The confirm step is cancelled with the merge: it leaves on the
    // cancellation and does not finish its records or write its summary.
    EXPECT_TRUE(std::regex_search(log_.text(), std::regex("COOSImp::coos\\(0x[0-9a-f]+\\) .* Caught RWCancellation")))
        << log_.text();
    EXPECT_EQ(0u, countText(text, "*** Summarizing Confirm Out-of-Sync Step ***")) << text;
    EXPECT_NE(std::string::npos, jobText().find("Cancelled. Group (G1), Compare Pair (p1)."));
    // The statistics keep the pair's total as the run counted it, not the
    // confirm step's partial tally.
    EXPECT_EQ(e.outOfSync, counter(&ComparePairStatsCounters::rowsOOS));
    expectCountedOnce(false, true);
    expectNothingLeft();
}

// Statistics cancelled before the item starts: head, cancelled line, normal end.
TEST_F(DoCompare, PairCancelledBeforeItStarts)
{
    item_ = comparison(tablePair("T"), comparisonSettings({}));
    item_.getComparePairInfo().getStatsHandle().cancel();
    const Execution e = execute(item_);
    EXPECT_FALSE(e.cancellationLeft);
    EXPECT_EQ(RunState::state_cancelled, e.state);
    const std::string text = pairText();
    EXPECT_NE(std::string::npos, text.find("Comparison was cancelled\n"));
    EXPECT_NE(std::string::npos, text.find("Comparison terminated normally.\n"));
    EXPECT_NE(std::string::npos, jobText().find("Cancelled. Group (G1), Compare Pair (p1)."));
    expectCountedOnce(false, true);
}

} // namespace
