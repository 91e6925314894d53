// Whole comparisons (RunningWorkItemImp::doCompare) against two korvagent
// managers on loopback: counts, the out-of-sync file, report and log lines,
// limits, failures, cancellation, and that every way out counts the pair
// once in its job and group.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ComparisonFixture.h"
#include "FreePort.h"
#include "ScriptedHostProxy.h"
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

// One side's manager unreachable: the pair ends in error with the report of
// the steps done one after the other, source first, up to the failure (the
// target's start line only once the source's agent started), and the agent
// of the side that did start is ended.
const std::string kAgentInfo = "Agent Information:\n(    [^\n]*\n)*\n";
std::string startLine(const char* side)
{
    return std::string("Starting  Korvagt session for ") + side + " rowhash at [-0-9: ]+\\.\n";
}

TEST_F(DoCompare, FailuresEndInErrorAndCountThePairOnce)
{
    struct Case {
        const char* name;
        bool sourceDown;
        std::string sequence; // the report from the first start line on
        std::vector<const char*> lacks;
    };
    const Case cases[] = {
        {"target down",
         false,
         startLine("source") + "\nInitial Compare Source " + kAgentInfo + startLine("target") +
             "Could not start target RHS agent\\.\nAgent error \\([^\n]*\\)\n",
         {"Initial Compare Target"}},
        {"source down",
         true,
         startLine("source") + "Could not start source RHS agent\\.\nAgent error \\([^\n]*\\)\n",
         {"target rowhash", "Agent Information:", "Could not start target"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t nobody = uint16_t(freePort());
        WorkItem item =
            comparison(tablePair("T"), comparisonSettings({}), c.sourceDown ? 0 : nobody, c.sourceDown ? nobody : 0);
        const Execution e = execute(item);
        EXPECT_EQ(RunState::state_error, e.state);
        EXPECT_EQ(1, e.errors);
        const std::string text = pairText();
        const size_t first = text.find("Starting  Korvagt session for ");
        ASSERT_NE(std::string::npos, first) << text;
        const std::regex expected("^" + c.sequence + "Comparison terminated with errors\\.\n$");
        EXPECT_TRUE(std::regex_search(text.substr(first), expected)) << text.substr(first);
        for (const char* line : c.lacks)
            EXPECT_EQ(std::string::npos, text.find(line)) << line;
        EXPECT_NE(std::string::npos, jobText().find("Abended with errors. Group (G1), Compare Pair (p1)."));
        EXPECT_EQ(4, int(item.getComparePairInfo().getStatsHandle().getState())); // finished
        expectNothingLeft();
    }
    // Each pair counted once.
    const JobStatsCounters& job = *job_.getStatsHandle().stats();
    EXPECT_EQ(0, int(job.running));
    EXPECT_EQ(2, int(job.executed));
    EXPECT_EQ(2, int(job.withErrors));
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

// The source's agent starts while the target's manager, or the target's
// agent at its logon, stays silent: a cancel of the runner ends the pair
// within a fraction of a second as cancelled, with the report of the steps
// done one after the other (the source's agent information, the target's
// start line, the cancellation), and leaves no agent or thread behind.
TEST_F(DoCompare, ACancelEndsAPairWhoseTargetIsSilentAtItsStart)
{
    for (const bool silentManager : {true, false}) {
        SCOPED_TRACE(silentManager ? "silent manager" : "agent silent at logon");
        LogCapture log;
        // A manager that is connected to (the kernel accepts) and never answers.
        uint16_t silentPort = 0;
        const int silentListener = listenLoopback(&silentPort);
        std::atomic<bool> logonHeld{false};
        std::atomic<bool> release{false};
        std::unique_ptr<ScriptedHostProxy> proxy;
        if (!silentManager)
            proxy.reset(
                new ScriptedHostProxy(targetPort(), [&](const std::string& request, bool forwarded, std::string&) {
                    if (!forwarded && ScriptedHostProxy::isRequest(request, "rqst-logon")) {
                        logonHeld = true;
                        while (!release)
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                    return false;
                }));
        const uint16_t target = silentManager ? silentPort : proxy->port();
        WorkItem item = comparison(tablePair("T"), comparisonSettings({}), target);
        const std::string waiting =
            silentManager ? "acquired exclusive access to MGR (127.0.0.1:" + std::to_string(silentPort) + ")"
                          : std::string();
        // The source's manager has started its agent once it lets go of it.
        const std::string sourceStarted =
            "relinquished exclusive access to MGR (127.0.0.1:" + std::to_string(sourcePort()) + ")";
        std::chrono::steady_clock::time_point cancelledAt;
        const Execution e = execute(item, "doCompare", [&](RWRunnable& runner) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!((silentManager ? log.contains(waiting) : logonHeld.load()) && log.contains(sourceStarted)) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The source's agent logs on and reports meanwhile; the target waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancelledAt = std::chrono::steady_clock::now();
            runner.requestCancellation();
        });
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - cancelledAt)
                .count();
        std::printf("[ measured ] cancel with a %s: %lld ms\n",
                    silentManager ? "silent target manager" : "silent target agent", static_cast<long long>(ms));
        EXPECT_LT(ms, 5000);
        EXPECT_TRUE(e.cancellationLeft);
        EXPECT_EQ(RunState::state_cancelled, e.state);
        const std::string text = pairText();
        const size_t first = text.find("Starting  Korvagt session for ");
        ASSERT_NE(std::string::npos, first) << text;
        const std::regex expected("^" + startLine("source") + "\nInitial Compare Source " + kAgentInfo +
                                  startLine("target") + "Comparison was cancelled\n$");
        EXPECT_TRUE(std::regex_search(text.substr(first), expected)) << text.substr(first);
        EXPECT_NE(std::string::npos, jobText().find("Cancelled. Group (G1), Compare Pair (p1)."));
        release = true;
        proxy.reset();
        close(silentListener);
        expectNothingLeft();
    }
    const JobStatsCounters& job = *job_.getStatsHandle().stats();
    EXPECT_EQ(0, int(job.running));
    EXPECT_EQ(2, int(job.cancelled));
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
