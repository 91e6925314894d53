// What an authorization session made ends with it, stopped or expired: its
// metadata sessions (their korvagent agents hung up, their lists gone), its
// statistics readers and its prepared run jobs; another session's objects
// stay. The process-wide tables are made here as the server makes them, with
// test clocks, so that expiry needs no waiting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "ProcessExit.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/service/session/SessionMgr.h"
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"

namespace {

const int32_t kSessionIdleSeconds = 60;
const char* const kClosedLine = "closed with it: 1 metadata session(s), 1 statistics reader(s), 1 prepared run job(s)";

// The objects one session made, as the operations make them: each enters its
// table and then gets the session as its owner.
struct Made {
    uint64_t session = 0;
    uint64_t metaSession = 0;
    uint64_t agent = 0;
    uint64_t list = 0;
    uint64_t reader = 0;
    uint64_t runJob = 0;
    pid_t agentPid = 0;
};

class SessionEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqliteExec(db_, "CREATE TABLE t1 (id INTEGER PRIMARY KEY);");
        manager_.reset(new ManagerProcess(db_, dir_.path()));
        RHSAgentSyncTable::instance(7);
        const HouseKeeper idle(240); // never started: expiry runs when a test says
        sessions_ = SessionMgr::instance(idle, 10, 30, kSessionIdleSeconds, [this] { return now_; });
        metaSessions_ = MetaSessionFactory::instance(idle, 10, 30, 900);
        readers_ = StatsReaderFactory::instance(idle, 10, 480, 3600, [this] { return now_; });
        runJobs_ = RunJobFactory::instance(idle, 10, 480, 3600, [this] { return now_; });
    }
    void TearDown() override
    {
        RunJobFactory::destroyInstance();
        StatsReaderFactory::destroyInstance();
        MetaSessionFactory::destroyInstance();
        SessionMgr::destroyInstance();
        RHSAgentSyncTable::destroyInstance();
        manager_.reset();
    }

    QVMgr agentManager() const
    {
        QVConnection connection;
        connection.setMgrName("127.0.0.1");
        connection.setPort(manager_->port());
        connection.setType("sarvex");
        return QVMgr(connection);
    }

    // A session holding one of each kind; everything but the run job idle, as
    // between calls (the run job stays kept, as during a call on it).
    Made makeEverything()
    {
        Made made;
        made.session = sessions_->newAuthorizationHandle();
        made.metaSession = metaSessions_->newMetaSession();
        MetaSession meta = metaSessions_->keepMetaSession(made.metaSession);
        meta.setOwner(made.session);
        const size_t agentsBefore = loggedAgentPids(dir_.path()).size();
        made.agent = meta.newConnection(agentManager());
        EXPECT_TRUE(meta.startAgent(made.agent)) << meta.getLastErrorMessage(made.agent);
        EXPECT_TRUE(meta.logon(made.agent, "user", "secret", true)) << meta.getLastErrorMessage(made.agent);
        made.list = meta.listTables(made.agent, "", "main");
        EXPECT_NE(made.list, kNoHandle);
        metaSessions_->unKeepMetaSession(made.metaSession);
        const std::vector<pid_t> agents = loggedAgentPids(dir_.path());
        EXPECT_EQ(agents.size(), agentsBefore + 1);
        made.agentPid = agents.empty() ? 0 : agents.back();

        made.reader = readers_->open(RunID(0, 0, 0), 1);
        EXPECT_NE(made.reader, StatsReaderFactory::kNoReader);
        readers_->keep(made.reader).setOwner(made.session);
        readers_->unkeep(made.reader);

        made.runJob = runJobs_->newRunJob("nightly");
        runJobs_->keepRunJob(made.runJob).setOwner(made.session);
        return made;
    }

    // Whether each table still resolves the session's objects.
    void expectGone(const Made& made)
    {
        EXPECT_THROW(sessions_->keepAuthorizationHandle(made.session), HandleMgrJanitorBadHandle);
        EXPECT_THROW(metaSessions_->keepMetaSession(made.metaSession), HandleMgrJanitorBadHandle);
        EXPECT_THROW(readers_->keep(made.reader), HandleMgrJanitorBadHandle);
        EXPECT_THROW(runJobs_->keepRunJob(made.runJob), HandleMgrJanitorBadHandle);
    }
    void expectServing(const Made& made)
    {
        ASSERT_NO_THROW(sessions_->keepAuthorizationHandle(made.session));
        MetaSession meta = metaSessions_->keepMetaSession(made.metaSession);
        EXPECT_TRUE(meta.isList(made.list));
        EXPECT_NE(meta.listSchemas(made.agent, ""), kNoHandle) << "the agent answers";
        metaSessions_->unKeepMetaSession(made.metaSession);
        EXPECT_NO_THROW(readers_->keep(made.reader));
        EXPECT_NO_THROW(runJobs_->keepRunJob(made.runJob));
    }

    LogCapture log_;
    TempDir dir_{"korv-session-end"};
    std::string db_ = dir_.file("a.db");
    std::unique_ptr<ManagerProcess> manager_;
    int64_t now_ = 1800000000;
    SessionMgr* sessions_ = nullptr;
    MetaSessionFactory* metaSessions_ = nullptr;
    StatsReaderFactory* readers_ = nullptr;
    RunJobFactory* runJobs_ = nullptr;
};

struct EndCase {
    const char* name;
    // Ends the session; the other one is in use meanwhile.
    std::function<void(SessionMgr&, int64_t& now, uint64_t ending)> end;
};

TEST_F(SessionEndTest, AnEndedSessionTakesWhatItMadeAndLeavesTheOthers)
{
    const EndCase cases[] = {
        {"stopped",
         [](SessionMgr& sessions, int64_t&, uint64_t ending) { sessions.deleteAuthorizationHandle(ending); }},
        {"expired",
         [](SessionMgr& sessions, int64_t& now, uint64_t ending) {
             sessions.unKeepAuthorizationHandle(ending);
             now += kSessionIdleSeconds + 1;
             sessions.janitor();
         }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Made ending = makeEverything();
        const Made staying = makeEverything();
        const size_t lines = log_.count(kClosedLine);
        c.end(*sessions_, now_, ending.session);

        EXPECT_TRUE(waitForProcessExit(ending.agentPid)) << "the ended session's agent " << ending.agentPid;
        EXPECT_EQ(log_.count(kClosedLine), lines + 1);
        expectGone(ending);
        expectServing(staying);
        sessions_->deleteAuthorizationHandle(staying.session);
        EXPECT_TRUE(waitForProcessExit(staying.agentPid));
    }
}

// A call that made something for its session after a stop ended what the
// session had made: its end finds the session gone and ends that too.
TEST_F(SessionEndTest, WhatACallMakesAfterItsSessionStoppedEndsWithTheCall)
{
    const uint64_t session = sessions_->newAuthorizationHandle();
    ASSERT_NE(sessions_->keepAuthorizationHandle(session), nullptr);
    sessions_->deleteAuthorizationHandle(session); // from another call
    const uint64_t late = metaSessions_->newMetaSession();
    metaSessions_->keepMetaSession(late).setOwner(session);
    metaSessions_->unKeepMetaSession(late);
    EXPECT_NO_THROW(metaSessions_->keepMetaSession(late));
    metaSessions_->unKeepMetaSession(late);

    sessions_->unKeepAuthorizationHandle(session);
    EXPECT_THROW(metaSessions_->keepMetaSession(late), HandleMgrJanitorBadHandle);
}

} // namespace
