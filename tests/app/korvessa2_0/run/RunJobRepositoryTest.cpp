// The repository under running jobs: never held while a manager is awaited,
// a run's history written whole or not at all when the repository is locked
// by another process or its file system is full, the run's times under one
// lock while cancels storm in, and a repository of the previous schema
// brought up to date.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "app/korvessa2_0/agent/channel/AgentDatatypesSource.h"
#include "app/korvessa2_0/defs/comparepair/ConnectionDatatypesSource.h"
#include "RunJobFixture.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "loopback_peer.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows of job J's whole history: the job, its two groups, and per each of
// its four pairs a run row and a statistics row.
const size_t kWholeHistory = 1 + 2 + 4 + 4;

// An agent manager that takes every connection and never answers; the
// connections are closed when it goes.
class SilentManager {
public:
    SilentManager() : listener_(listenLoopback(&port_))
    {
        threads_.spawn([this] {
            for (;;) {
                const int fd = acceptUnlessStopped(listener_, stop_);
                if (fd < 0)
                    return;
                std::lock_guard<std::mutex> lock(mutex_);
                held_.push_back(fd);
            }
        });
    }
    ~SilentManager()
    {
        stop_ = true;
        threads_.joinAll();
        for (int fd : held_)
            close(fd);
        close(listener_);
    }
    uint16_t port() const { return port_; }
    size_t held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_.size();
    }

private:
    uint16_t port_ = 0;
    int listener_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<int> held_;
    LoopbackThreads threads_;
};

// The repository's wait for another connection's lock, shortened for a test
// (so that a writer that meets a held lock fails soon rather than in 30 s).
class ShortRepositoryWait {
public:
    explicit ShortRepositoryWait(const char* ms) { setenv("KORVESSA_TEST_REPOSITORY_BUSY_MS", ms, 1); }
    ~ShortRepositoryWait() { unsetenv("KORVESSA_TEST_REPOSITORY_BUSY_MS"); }
};

// A connection of another process's kind to the repository file.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    std::string exec(const std::string& sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        const std::string text = rc == SQLITE_OK ? std::string() : (error ? error : "failed");
        sqlite3_free(error);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

class RunJobRepository : public RunJobFixture {
protected:
    size_t historyRows(uint32_t runId)
    {
        size_t count = 0;
        for (const char* table : {"JOB_RUNS", "GROUP_RUNS", "COMPARE_PAIR_RUNS", "COMPARE_PAIR_STATS"})
            count += rows(table, {"RUN_ID"}, "RUN_ID = " + std::to_string(runId)).size();
        return count;
    }
    Rows underWay() { return rows("RUNS_UNDER_WAY", {"RUN_ID"}); }
    // J on one runner thread, its first pair held in its initial compare
    // until a cancel (run option 1805 bit 1); false unless it got there.
    bool dispatchHeld(RunJob& job)
    {
        if (job.dispatch() != 0)
            return false;
        const std::string report = job.getWork().getWorkItems().at(0).getComparePairInfo().getReportFileName();
        return waitForText(report, "Comparing first row", 180000);
    }
    RunJob heldJob()
    {
        return prepared("J", {{RunOptions::MaxParallelCompares, "1"}, {RunOptions::TracingServer, "1"}});
    }
    static std::string runText(const RunJob& job) { return "(" + job.getWork().getRunId().asString() + ")"; }
};

// While one job's preparation waits on a manager that never answers, a
// healthy job is prepared, runs and stores its whole history, and another
// definition is written: the waiting preparation holds no repository lock.
TEST_F(RunJobRepository, AJobWaitingOnASilentManagerHoldsNoRepositoryLock)
{
    ShortRepositoryWait shortWait("2000");
    start();
    // The server's way to a manager's datatype list, which a run's
    // preparation asks for as the server does.
    struct DatatypesFromManagers {
        DatatypesFromManagers() { installAgentDatatypesSource(); }
        ~DatatypesFromManagers() { setConnectionDatatypesSource(nullptr); }
    } datatypes;
    auto silent = std::make_unique<SilentManager>();
    repositoryExec("INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, CREATE_DATE, MODIFY_DATE) "
                   "VALUES (13, 'silent', 'sarvex', '127.0.0.1', " +
                   std::to_string(silent->port()) + ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
    {
        DBConnection connection(*Persistence::getInstance());
        QVGroup group(connection);
        group.setName("GS");
        group.getSrcConnection().setName("silent");
        group.getTargConnection().setName("targ");
        ASSERT_EQ(group.create(), 0);
        QVComparePair pair(connection);
        pair.setGroupName("GS");
        pair.setName("s1");
        pair.setSrcSchemaName("main");
        pair.setSrcTableName("T1");
        pair.setTargSchemaName("main");
        pair.setTargTableName("T1");
        pair.setColsSystemMapped(true);
        pair.setPkeySystemMapped(true);
        pair.setEnabled(true);
        ASSERT_EQ(pair.create(), 0);
        QVJob job(connection);
        job.setName("K");
        QVGroup member(connection);
        member.setName("GS");
        job.addGroup(member);
        ASSERT_EQ(job.create(), 0);
    }

    // K's preparation waits on the silent manager; the thread ends once the
    // manager has gone and closed its connections.
    struct Waiting {
        std::unique_ptr<SilentManager>& silent;
        std::thread thread;
        ~Waiting()
        {
            silent.reset();
            if (thread.joinable())
                thread.join();
        }
    } waiting{silent, std::thread([this] {
                  try {
                      RunJob k = prepared("K");
                  } catch (...) {
                      // Only that it ends matters here.
                  }
              })};
    for (int i = 0; i < 9000 && silent->held() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(silent->held(), 1u) << "K's preparation never reached the silent manager";

    RunJob job = prepared("J");
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(historyRows(job.getWork().getRunId().getRunId()), kWholeHistory) << log_->text();
    {
        DBConnection connection(*Persistence::getInstance());
        QVGroup group(connection);
        group.setName("G3");
        group.getSrcConnection().setName("src");
        group.getTargConnection().setName("targ");
        EXPECT_EQ(group.create(), 0) << log_->text();
    }
    EXPECT_GE(silent->held(), 1u);
}

// A history that meets a repository locked by another process waits for it
// and is then written whole; meanwhile the run still counts as running and
// keeps its trace.
TEST_F(RunJobRepository, AHistoryMeetingALockedRepositoryIsSavedWholeOnceTheLockGoes)
{
    ShortRepositoryWait shortWait("200");
    start();
    RunJob job = heldJob();
    ASSERT_TRUE(dispatchHeld(job));
    const uint32_t runId = job.getWork().getRunId().getRunId();
    OtherConnection locker(repositoryPath_);
    ASSERT_EQ(locker.exec("BEGIN IMMEDIATE"), "");
    job.cancel(RunID(runId, 0, 0));
    ASSERT_TRUE(waitForLog("RunJobImp::run() " + runText(job) + " The repository is busy")) << log_->text();
    EXPECT_EQ(historyRows(runId), 0u);
    EXPECT_TRUE(factory_->findRunningJob(RunID(runId, 0, 0)).isRunning());
    ASSERT_EQ(locker.exec("COMMIT"), "");

    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(historyRows(runId), kWholeHistory) << log_->text();
    EXPECT_EQ(rows("JOB_RUNS", {"RUN_ID", "STATUS"}), (Rows{{std::to_string(runId), "C "}}));
    EXPECT_TRUE(underWay().empty());
    EXPECT_FALSE(log_->contains("The run history was not saved")) << log_->text();
}

// A repository whose file system is full ends the run's history with an
// error that names the file; nothing of the history is stored, the run keeps
// its trace and its reason for the finished-run operations, the next run is
// refused with the same reason, and once there is room again a run is stored.
TEST_F(RunJobRepository, AFullRepositoryEndsTheRunWithAnErrorNamingItsFile)
{
    TempDir mountPoint("korv-full-repository");
    if (mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    repositoryDir_ = mountPoint.path();
    start();
    RunJob job = heldJob();
    ASSERT_TRUE(dispatchHeld(job));
    const uint32_t runId = job.getWork().getRunId().getRunId();

    // The log emptied into the file, then every free byte taken.
    {
        OtherConnection other(repositoryPath_);
        ASSERT_EQ(other.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "");
    }
    const std::string filler = mountPoint.file("filler");
    {
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(65536, 'x');
        while (write(fd, block.data(), block.size()) > 0) { }
        const int full = errno;
        close(fd);
        ASSERT_EQ(full, ENOSPC);
    }

    job.cancel(RunID(runId, 0, 0));
    ASSERT_TRUE(waitForEnd(job));
    const std::string reason = "database or disk is full (file " + repositoryPath_ + ")";
    EXPECT_TRUE(log_->contains("RunJobImp::run() " + runText(job) + " The run history was not saved: "))
        << log_->text();
    EXPECT_TRUE(log_->contains(reason)) << log_->text();
    EXPECT_FALSE(log_->contains("The repository is busy")) << log_->text();
    EXPECT_EQ(historyRows(runId), 0u);
    EXPECT_EQ(underWay(), (Rows{{std::to_string(runId)}}));
    std::string unsaved;
    ASSERT_TRUE(factory_->findUnsavedHistory(runId, unsaved));
    EXPECT_NE(unsaved.find(reason), std::string::npos) << unsaved;

    try {
        prepared("J");
        ADD_FAILURE() << "a run was prepared on a full repository";
    } catch (const KorvessaException& e) {
        EXPECT_NE(std::string(e.getMessage()).find(reason), std::string::npos) << e.getMessage();
    }

    ASSERT_EQ(unlink(filler.c_str()), 0);
    RunJob next = prepared("J");
    ASSERT_EQ(next.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(next));
    EXPECT_EQ(historyRows(next.getWork().getRunId().getRunId()), kWholeHistory) << log_->text();
}

// A repository made by the previous version's schema script, without the
// table of runs under way, gets it at start; a job then runs, leaves its
// trace while it runs and stores its history without any repository error.
TEST_F(RunJobRepository, ARepositoryOfThePreviousVersionIsUpgradedAndRunsAJob)
{
    repositoryScript_ = readFile(KORV_PREVIOUS_SQLITE_SCHEMA);
    ASSERT_NE(repositoryScript_.find("VALUES (NULL, 0, 196612, 196612)"), std::string::npos);
    ASSERT_EQ(repositoryScript_.find("RUNS_UNDER_WAY"), std::string::npos);
    start();
    EXPECT_TRUE(log_->contains("The persistence database was upgraded: table RUNS_UNDER_WAY was created."))
        << log_->text();
    const size_t mark = log_->text().size();

    RunJob job = prepared("J");
    ASSERT_EQ(job.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(historyRows(job.getWork().getRunId().getRunId()), kWholeHistory);
    EXPECT_TRUE(underWay().empty());
    const std::string during = log_->text().substr(mark);
    EXPECT_EQ(during.find("SQL Failed"), std::string::npos) << during;
    EXPECT_EQ(during.find("could not be recorded"), std::string::npos) << during;
    EXPECT_EQ(during.find("not saved"), std::string::npos) << during;
}

// Cancels of the job, its groups and its pairs come without pause while the
// run goes on and while its history is written: the run's times are read and
// written under one lock (the thread checker's build sees every race), and
// each run stores its whole history.
TEST_F(RunJobRepository, ACancelStormWhileJobsRunAndSaveLeavesWholeHistories)
{
    start();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RunJob job = prepared("J");
        ASSERT_EQ(job.dispatch(), 0);
        const uint32_t runId = job.getWork().getRunId().getRunId();
        const std::vector<RunID> targets = {RunID(runId, 1, 2), RunID(runId, 2, 1), RunID(runId, 1, 0),
                                            RunID(runId, 0, 0), RunID(runId, 1, 3)};
        std::atomic<bool> ended{false};
        std::thread storm([&] {
            for (size_t i = static_cast<size_t>(round); !ended; ++i)
                job.cancel(targets[i % targets.size()]);
        });
        const bool done = waitForEnd(job);
        ended = true;
        storm.join();
        ASSERT_TRUE(done);
        EXPECT_EQ(historyRows(runId), kWholeHistory);
    }
    EXPECT_TRUE(underWay().empty());
}

} // namespace
