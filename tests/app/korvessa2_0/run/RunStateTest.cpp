// Run states: the answers of one compare pair's manager, the transition lines,
// and the thread listing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/run/state/RunStateMgr.h"

namespace {

// The log's lines that carry one of the texts of run states, in log order,
// each cut to the part from the first text found.
std::vector<std::string> stateLines(const std::string& log)
{
    // A line is taken when it holds the manager's notify text or a participant name followed by ":
    // ". The marks are tried in order, and only the first one found counts for a line.
    static const char* const kMarks[] = {"RunStateMgr::notify", "A: ", "B: ", "C: "};
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // A last line with no trailing newline is still read. `end` becomes the size, so `start`
        // passes the size and the loop stops.
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        for (const char* mark : kMarks) {
            const size_t at = line.find(mark);
            if (at != std::string::npos) {
                // Keeping only the part from the mark on drops whatever the log puts before it, so
                // the expected strings below can be compared whole.
                lines.push_back(line.substr(at));
                break;
            }
        }
        // Steps over the newline itself, so the next line starts on its first character.
        start = end + 1;
    }
    return lines;
}

TEST(RunState, FirstErrorStopsEveryParticipant)
{
    LogCapture log;
    // The run id is printed in the notify line as "(17, 2, 5)", in the same order as the
    // constructor's arguments.
    RunStateMgr mgr(RunID(17, 2, 5));
    RunState a = mgr.newRunState("A");
    RunState b = mgr.newRunState("B");
    RunState c = mgr.newRunState("C");

    EXPECT_EQ(RunState::answerGoOn, a.setState(RunState::state_running));
    // A participant's first report logs only "transitioning from initial state". Going to running
    // adds no "to state" line, and the answer is to go on.
    EXPECT_EQ(std::vector<std::string>{"A: transitioning from initial state"}, stateLines(log.text()));

    // An error answers stop to the one who reports it. The manager's notify line comes before B's
    // own lines, and B's STOP line names its previous state, initial.
    EXPECT_EQ(RunState::answerStop, b.setState(RunState::state_error));
    // Once the manager has seen an error, even a normal finish is told to stop. A's line gives
    // running as the state it left.
    EXPECT_EQ(RunState::answerStop, a.setState(RunState::state_finished));
    const std::vector<std::string> expected = {
        "A: transitioning from initial state",
        "RunStateMgr::notify(runid=(17, 2, 5)): Entering error state. Remaining threads will be told to stop.",
        "B: transitioning from initial state",
        "B: transitioning to state state_error",
        "B: told to STOP from state state_initial to state state_error",
        "A: transitioning to state state_finished",
        "A: told to STOP from state state_running to state state_finished",
    };
    EXPECT_EQ(expected, stateLines(log.text()));

    // A second error from another participant still answers stop but logs no second notify line.
    EXPECT_EQ(RunState::answerStop, c.setState(RunState::state_error));
    EXPECT_EQ(1u, log.count("Entering error state"));
    EXPECT_EQ(0u, log.count("Entering cancelled state"));
    // Cancelled, reported after the error by two participants, adds exactly one "Entering
    // cancelled state" line.
    EXPECT_EQ(RunState::answerStop, c.setState(RunState::state_cancelled));
    EXPECT_EQ(RunState::answerStop, b.setState(RunState::state_cancelled));
    EXPECT_EQ(1u, log.count("RunStateMgr::notify(runid=(17, 2, 5)): Entering cancelled state. Remaining threads "
                            "will be told to stop."));
    // The new state is stored even though the answer was stop.
    EXPECT_EQ(RunState::state_cancelled, b.getState());
}

// No error occurs here, so only the cancellation switches the answers to stop.
TEST(RunState, CancellationAloneStopsAndRunningIsSilentAfterTheFirstReport)
{
    LogCapture log;
    RunStateMgr mgr(RunID(3, 1, 1));
    RunState a = mgr.newRunState("A");
    RunState b = mgr.newRunState("B");
    EXPECT_EQ(RunState::answerGoOn, a.setState(RunState::state_running));
    // Reporting running again answers go on and writes no line, as the expected list shows.
    EXPECT_EQ(RunState::answerGoOn, a.setState(RunState::state_running));
    // A finish without an earlier error or cancellation answers go on and logs only its own
    // transition.
    EXPECT_EQ(RunState::answerGoOn, b.setState(RunState::state_finished));
    EXPECT_EQ(RunState::answerStop, a.setState(RunState::state_cancelled));
    // After a cancellation, every later report gets stop. Here the line goes from cancelled back
    // to running.
    EXPECT_EQ(RunState::answerStop, a.setState(RunState::state_running));
    const std::vector<std::string> expected = {
        "A: transitioning from initial state",
        "B: transitioning from initial state",
        "B: transitioning to state state_finished",
        "RunStateMgr::notify(runid=(3, 1, 1)): Entering cancelled state. Remaining threads will be told to stop.",
        "A: transitioning to state state_cancelled",
        "A: told to STOP from state state_running to state state_cancelled",
        "A: told to STOP from state state_cancelled to state state_running",
    };
    EXPECT_EQ(expected, stateLines(log.text()));
}

TEST(RunState, ThreadListingShowsOnlyParticipantsWithAThread)
{
    RunStateMgr mgr(RunID(17, 2, 5));
    RunState a = mgr.newRunState("A");
    RunState b = mgr.newRunState("B");
    // C never gets a thread, so it must not appear in the listing.
    mgr.newRunState("C");
    a.setThread(4242);
    b.setThread(77);
    // Clearing the thread resets the id to 0 and makes `hasThread` false, which removes B from the
    // listing.
    b.clearThread();
    EXPECT_FALSE(b.hasThread());
    EXPECT_EQ(0u, b.getThreadId());

    // Only A is listed. Its entry carries the manager's run id, the participant's name and the
    // thread id that was set.
    const std::vector<RunStateThreadInfo> infos = mgr.getThreadInfos();
    ASSERT_EQ(1u, infos.size());
    EXPECT_EQ(RunID(17, 2, 5), infos[0].getRunId());
    EXPECT_EQ("A", infos[0].getName());
    EXPECT_EQ(4242u, infos[0].getThreadId());

    a.clearThread();
    // Once the last thread is cleared, the listing is empty.
    EXPECT_TRUE(mgr.getThreadInfos().empty());
}

TEST(RunState, StateNames)
{
    // The names follow the state values 0 to 4 in this order.
    const char* const names[] = {"state_initial", "state_running", "state_error", "state_cancelled", "state_finished"};
    for (int state = 0; state < 5; ++state)
        EXPECT_STREQ(names[state], RunState::stateName(state));
    // Values out of range on either side give "state_unknown" rather than failing.
    EXPECT_STREQ("state_unknown", RunState::stateName(5));
    EXPECT_STREQ("state_unknown", RunState::stateName(-1));
}

} // namespace
