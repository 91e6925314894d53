// Runs against misbehaving agents: a hostile manager on loopback in front of
// the source's korvagent (AgentFaultProxy) spoils the source agent's replies
// or never answers at all. Every run must still end as it should (cancelled
// or stopped within 5 s, or the pair ended with an error that says what went
// wrong), and the server must then still serve and stop within 5 s. The
// measured times are printed.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <thread>

#include "AgentFaultProxy.h"
#include "FileText.h"
#include "RunServiceFixture.h"

namespace e2etest {
namespace {

using Clock = std::chrono::steady_clock;
using Fault = AgentFaultProxy::Fault;

const int kStatusWithErrors = 2;
const int kStatusCancelled = 3;
const long long kBoundMs = 5000;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void report(const std::string& what, long long ms)
{
    std::printf("[ measured ] %s: %lld ms\n", what.c_str(), ms);
    std::fflush(stdout);
}

} // namespace

class AgentFaultTest : public RunServiceTest {
protected:
    std::vector<std::string> layout() const override { return {"J", "G1=p1:T"}; }
    int definitionPort(bool source, int managerPort) override
    {
        if (!source)
            return managerPort;
        proxy_.reset(new AgentFaultProxy(managerPort, Fault::None));
        return proxy_->port();
    }
    void TearDown() override
    {
        RunServiceTest::TearDown();
        proxy_.reset();
    }

    // Starts J with the source agent spoiled; fails the test unless the
    // fault is reached.
    RunNumbers startFaulted(Fault fault)
    {
        proxy_->setFault(fault);
        RunNumbers run = startJob("J");
        for (int waited = 0; waited < 60000 && !proxy_->faulted(); waited += 50)
            usleep(50 * 1000);
        EXPECT_TRUE(proxy_->faulted()) << "the run never reached the fault";
        // The reader is now waiting on the spoiled reply.
        usleep(300 * 1000);
        return run;
    }
    // Milliseconds until RunJobRunning answers false for the run.
    long long msUntilEnded(int run)
    {
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(waitForEnd(run, 60000));
        return msSince(start);
    }
    // The job, its group and its pair (levels 1, 2 and 3) all ended with
    // this status.
    void expectStatuses(const RunNumbers& run, int status)
    {
        for (int level = 1; level <= 3; ++level) {
            const std::vector<Finished> items = finishedById({run.run, 0, 0}, level);
            ASSERT_EQ(items.size(), 1u) << "level " << level;
            EXPECT_EQ(items[0].status, status) << "level " << level;
        }
    }
    std::string pairReport(const RunNumbers& run)
    {
        const std::vector<Finished> pairs = finishedById({run.run, 0, 0}, 3);
        return pairs.empty() ? std::string() : readFile(pairs[0].reportFile);
    }
    // A call answered at all (RunJobRunning needs no agent).
    long long msToAnswer()
    {
        const Clock::time_point start = Clock::now();
        isRunning(1);
        return msSince(start);
    }
    // SIGTERM, then milliseconds until the server has exited.
    long long msToStop()
    {
        const Clock::time_point start = Clock::now();
        server_->signal(SIGTERM);
        const int status = server_->wait(30000);
        const long long ms = msSince(start);
        EXPECT_EQ(status, 0) << server_->output();
        server_.reset();
        return ms;
    }
    void expectServesAndStops(const std::string& what)
    {
        const long long answer = msToAnswer();
        report(what + ": next call answered", answer);
        EXPECT_LT(answer, kBoundMs);
        const long long stop = msToStop();
        report(what + ": server stopped after SIGTERM", stop);
        EXPECT_LT(stop, kBoundMs);
    }
    // The server started again on the same root, with a new session.
    void restart()
    {
        server_ = start(true);
        ASSERT_TRUE(waitStarted(*server_)) << server_->output();
        Call c(url_, 0, 0);
        qv__SessionStartResponse response;
        ASSERT_EQ(soap_call_qv__SessionStart(c.soap(), url_.c_str(), nullptr, &password_[0], response), SOAP_OK);
        session_ = c.receivedSession();
    }

    std::unique_ptr<AgentFaultProxy> proxy_;
};

// A cancel at job, group or pair level ends the run within 5 s whatever the
// source agent does, and stores job, group and pair as cancelled.
TEST_P(AgentFaultTest, ACancelEndsARunHeldByTheAgent)
{
    struct {
        const char* name;
        Fault fault;
        int group, pair;
    } cases[] = {
        {"silent after the first block, job cancel", Fault::SilentAfterFirstBlock, 0, 0},
        {"half a frame, job cancel", Fault::HalfFrameAfterFirstBlock, 0, 0},
        {"a 200 MB frame with 1 MB sent, job cancel", Fault::HugeFrameAfterFirstBlock, 0, 0},
        {"silent after the first block, group cancel", Fault::SilentAfterFirstBlock, 1, 0},
        {"silent after the first block, pair cancel", Fault::SilentAfterFirstBlock, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunNumbers run = startFaulted(c.fault);
        const Clock::time_point asked = Clock::now();
        const Answer answer = cancel({run.run, c.group, c.pair});
        EXPECT_EQ(answer.status, SOAP_OK);
        ASSERT_TRUE(waitForEnd(run.run, 60000));
        const long long ended = msSince(asked);
        report(c.name, ended);
        EXPECT_LT(ended, kBoundMs);
        expectStatuses(run, kStatusCancelled);
    }
    expectServesAndStops("after the cancels");
}

// A stop (SIGTERM) ends a run held by a silent agent within 5 s; after a
// restart the run is stored as cancelled.
TEST_P(AgentFaultTest, AStopEndsARunHeldByTheAgent)
{
    const RunNumbers run = startFaulted(Fault::SilentAfterFirstBlock);
    const long long stop = msToStop();
    report("stop with a run held by a silent agent", stop);
    EXPECT_LT(stop, kBoundMs);
    restart();
    expectStatuses(run, kStatusCancelled);
    EXPECT_EQ(logText().find("was interrupted"), std::string::npos);
    expectServesAndStops("after the restart");
}

// The server of these tests waits 3 s for an agent's reply.
class AgentReplyTimeOutTest : public AgentFaultTest {
protected:
    void SetUp() override
    {
        setenv("KORVESSA_AGENT_REPLY_TIMEOUT", "3", 1);
        AgentFaultTest::SetUp();
        unsetenv("KORVESSA_AGENT_REPLY_TIMEOUT");
    }
};

// An agent that stays silent past the agent-reply time-out ends its pair
// with an error that names the agent's address and the reply it owes; the
// run goes on to its end.
TEST_P(AgentReplyTimeOutTest, ASilentAgentEndsItsPairAfterTheReplyTimeOut)
{
    const RunNumbers run = startFaulted(Fault::SilentAfterFirstBlock);
    const long long ended = msUntilEnded(run.run);
    report("pair ended by the 3 s agent-reply time-out", ended);
    EXPECT_LT(ended, 3000 + kBoundMs);
    expectStatuses(run, kStatusWithErrors);
    const std::string text = pairReport(run);
    EXPECT_TRUE(std::regex_search(text, std::regex("agent 127\\.0\\.0\\.1:[0-9]+ sent no complete reply within 3 s, "
                                                   "awaiting the reply to rqst-get-next-block")))
        << text;
    expectServesAndStops("after the time-out");
}

// Rows out of key order from the source agent end the pair with an error
// naming the side, the agent and both keys; nothing of the broken block is
// compared. A repeated key is no break of the order: the merge pairs the
// rows as they come, and the confirm step finds the key once in the table,
// so the pair ends with the sample's own 22 differences.
TEST_P(AgentFaultTest, RowsOutOfKeyOrderEndThePairWithAnError)
{
    const int kStatusWithOOS = 1;
    struct {
        const char* name;
        Fault fault;
        int status;
        const char* pattern;
    } cases[] = {
        {"two rows swapped", Fault::SwappedRows, kStatusWithErrors,
         "Rows from the source agent at 127\\.0\\.0\\.1:[0-9]+ break the key order: key \\(id=1\\) after key "
         "\\(id=2\\)"},
        {"a row repeated", Fault::DuplicatedRow, kStatusWithOOS, "Comparison terminated normally\\."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        proxy_->setFault(c.fault);
        const RunNumbers run = startJob("J");
        ASSERT_TRUE(waitForEnd(run.run, 120000));
        EXPECT_TRUE(proxy_->faulted());
        expectStatuses(run, c.status);
        const std::string text = pairReport(run);
        EXPECT_TRUE(std::regex_search(text, std::regex(c.pattern))) << text;
        EXPECT_EQ(text.find("break the key order") == std::string::npos, c.status != kStatusWithErrors) << text;
        if (c.fault == Fault::DuplicatedRow) {
            const std::vector<Finished> pairs = finishedById({run.run, 0, 0}, 3);
            ASSERT_EQ(pairs.size(), 1u);
            EXPECT_EQ(pairs[0].rowsCompared, 10006);
            EXPECT_EQ(pairs[0].rowsOOS, 22);
        }
    }
    expectServesAndStops("after the broken key order");
}

// A server killed while a run is under way leaves a trace: after the restart
// the run shows as a cancelled job run of its job, stopped at the restart,
// and the log names it as interrupted.
TEST_P(AgentFaultTest, ARunCutShortByAKillIsRecordedAsInterrupted)
{
    const RunNumbers run = startFaulted(Fault::SilentAfterFirstBlock);
    server_->signal(SIGKILL);
    server_->wait(30000);
    server_.reset();
    proxy_->setFault(Fault::None);
    restart();
    const std::vector<Finished> items = finishedById({run.run, 0, 0}, 1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].status, kStatusCancelled);
    EXPECT_EQ(items[0].name, "J");
    EXPECT_EQ(items[0].pairsTotal, 1);
    EXPECT_EQ(items[0].pairsCancelled, 1);
    EXPECT_NE(logText().find("Run " + std::to_string(run.run) + " of job id "), std::string::npos) << logText();
    EXPECT_NE(logText().find("was interrupted"), std::string::npos);
    // The trace is used once: the next run is recorded as usual.
    const RunNumbers next = startJob("J");
    EXPECT_GT(next.run, run.run);
    ASSERT_TRUE(waitForEnd(next.run, 120000));
    expectStatuses(next, 1);
    expectServesAndStops("after the restart");
}

// Eight calls that wait on a manager that never answers its handshake do not
// starve the serving pool: another call is answered at once, and a stop ends
// the server within 5 s.
TEST_P(AgentFaultTest, SilentManagersDoNotStarveTheServingPool)
{
    proxy_->setFault(Fault::SilentManager);
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([this] {
            Answer answer;
            prepare("J", &answer);
        });
    // One call at a time talks to a manager; the others wait for their turn.
    for (int waited = 0; waited < 20000 && proxy_->held() < 1; waited += 50)
        usleep(50 * 1000);
    EXPECT_GE(proxy_->held(), 1);
    usleep(1000 * 1000);
    const long long answer = msToAnswer();
    report("call answered while eight calls wait on silent managers", answer);
    EXPECT_LT(answer, kBoundMs);
    const long long stop = msToStop();
    report("stop while eight calls wait on silent managers", stop);
    EXPECT_LT(stop, kBoundMs);
    for (std::thread& t : callers)
        t.join();
}

INSTANTIATE_TEST_SUITE_P(Repository, AgentFaultTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });
INSTANTIATE_TEST_SUITE_P(Repository, AgentReplyTimeOutTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace e2etest
