// The repository under running jobs: never held while a manager is awaited,
// a run's history written whole or not at all when the repository is locked
// by another process or its file system is full, written whole without the
// table of runs under way, the run's times under one lock while cancels
// storm in, a repository of the previous schema brought up to date, and a
// run id it cannot give answered by what refused it.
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
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "InProcessService.h"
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

// A small file system of the test's own (8 MB), unmounted when it goes;
// where mounting is refused mounted() is false and refusal() says why.
class SmallFileSystem {
public:
    SmallFileSystem() : dir_("korv-full-repository")
    {
        mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=8m") == 0;
        if (!mounted_)
            refusal_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }
    std::string path() const { return dir_.path(); }
    // Takes every free byte with a file; the errno that ended the writes.
    int fill()
    {
        const int fd = open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return errno;
        const std::vector<char> block(65536, 'x');
        while (write(fd, block.data(), block.size()) > 0) { }
        const int full = errno;
        close(fd);
        return full;
    }
    bool makeRoom() { return unlink(filler().c_str()) == 0; }

private:
    std::string filler() const { return dir_.file("filler"); }
    TempDir dir_;
    bool mounted_ = false;
    std::string refusal_;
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
    // The held job cancelled while the other connection holds the
    // repository's write lock, so that its history save meets the lock: its
    // run id, 0 when the job did not get there.
    uint32_t cancelUnderLock(RunJob& job, OtherConnection& locker)
    {
        if (!dispatchHeld(job) || locker.exec("BEGIN IMMEDIATE") != "")
            return 0;
        const uint32_t runId = job.getWork().getRunId().getRunId();
        job.cancel(RunID(runId, 0, 0));
        return runId;
    }
    // The repository's log emptied into its file, then the file system full.
    void fillRepositoryDisk(SmallFileSystem& disk)
    {
        {
            OtherConnection other(repositoryPath_);
            ASSERT_EQ(other.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "");
        }
        ASSERT_EQ(disk.fill(), ENOSPC);
    }
    // The text a full repository's failures carry.
    std::string fullReason() const { return "database or disk is full (file " + repositoryPath_ + ")"; }
    // Waits, bounded, until the log holds the text `times` times.
    bool waitForLogCount(const std::string& text, size_t times)
    {
        for (int i = 0; i < 3000; ++i) {
            if (log_->count(text) >= times)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The job-level item of FinishedStatsGetById for the run: its SOAP status,
    // and the item's status and run id where one came.
    struct JobItem {
        int call = SOAP_FAULT;
        int status = -1;
        int runId = 0;
    };
    JobItem finishedJob(InProcessService& service, uint32_t runId)
    {
        InProcessService::Call call(service.session());
        qv__RunId id;
        id.run_id = static_cast<int>(runId);
        id.group_num = 0;
        id.compare_pair_num = 0;
        qv__FinishedStatsGetByIdResponse response;
        JobItem item;
        item.call = qv__FinishedStatsGetById(call.soap(), &id, 1, response);
        if (item.call == SOAP_OK && response.stats.__size == 1) {
            item.status = response.stats.__ptr[0].status;
            item.runId = response.stats.__ptr[0].run_id.run_id;
        }
        return item;
    }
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
    OtherConnection locker(repositoryPath_);
    const uint32_t runId = cancelUnderLock(job, locker);
    ASSERT_NE(runId, 0u);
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

// A lock held across many tries of the save (each waits the repository's
// own wait, then pauses) still only delays the history: it is written whole
// once the lock goes, however many tries it took.
TEST_F(RunJobRepository, AHistoryKeepsTryingWhileTheLockOutlastsManyTries)
{
    ShortRepositoryWait shortWait("100");
    start();
    RunJob job = heldJob();
    OtherConnection locker(repositoryPath_);
    const uint32_t runId = cancelUnderLock(job, locker);
    ASSERT_NE(runId, 0u);
    // Each try of the save begins its transaction and meets the lock.
    const std::string busyTry = "BEGIN TRANSACTION failed with: (5) database is locked";
    ASSERT_TRUE(waitForLogCount(busyTry, 6)) << log_->text();
    EXPECT_EQ(log_->count("The repository is busy"), 1u) << "said once, not per try";
    EXPECT_EQ(historyRows(runId), 0u);
    EXPECT_TRUE(factory_->findRunningJob(RunID(runId, 0, 0)).isRunning());
    ASSERT_EQ(locker.exec("COMMIT"), "");

    ASSERT_TRUE(waitForEnd(job));
    EXPECT_EQ(historyRows(runId), kWholeHistory) << log_->text();
    EXPECT_TRUE(underWay().empty());
    EXPECT_FALSE(log_->contains("not saved")) << log_->text();
    std::string unsaved;
    EXPECT_FALSE(factory_->findUnsavedHistory(runId, unsaved)) << unsaved;
}

// A repository whose file system is full ends the run's history with an
// error that names the file; nothing of the history is stored, the run keeps
// its trace and its reason for the finished-run operations, the next run is
// refused with the same reason, and once there is room again a run is stored.
TEST_F(RunJobRepository, AFullRepositoryEndsTheRunWithAnErrorNamingItsFile)
{
    SmallFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk.refusal();
    repositoryDir_ = disk.path();
    start();
    RunJob job = heldJob();
    ASSERT_TRUE(dispatchHeld(job));
    const uint32_t runId = job.getWork().getRunId().getRunId();
    fillRepositoryDisk(disk);
    ASSERT_FALSE(HasFatalFailure());

    job.cancel(RunID(runId, 0, 0));
    ASSERT_TRUE(waitForEnd(job));
    const std::string reason = fullReason();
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

    ASSERT_TRUE(disk.makeRoom());
    RunJob next = prepared("J");
    ASSERT_EQ(next.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(next));
    EXPECT_EQ(historyRows(next.getWork().getRunId().getRunId()), kWholeHistory) << log_->text();
}

// RunJobPrepare on a repository whose file system is full answers as a
// failed statement of any operation does: code 30 with the repository
// layer's text and the back end's reason, which names the file; never as an
// unhandled exception of the server.
TEST_F(RunJobRepository, RunJobPrepareOnAFullRepositoryAnswersTheRepositoryFault)
{
    SmallFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system can be mounted here: " << disk.refusal();
    repositoryDir_ = disk.path();
    start();
    fillRepositoryDisk(disk);
    ASSERT_FALSE(HasFatalFailure());

    InProcessService service;
    InProcessService::Call call(service.session());
    qv__RunJobPrepareResponse response;
    char name[] = "J";
    ASSERT_EQ(qv__RunJobPrepare(call.soap(), name, response), SOAP_FAULT);
    const std::vector<InProcessService::Error> errors = call.errors();
    ASSERT_EQ(errors.size(), 2u) << log_->text();
    for (const InProcessService::Error& error : errors) {
        EXPECT_EQ(error.code, 30);
        EXPECT_EQ(error.params.size(), 2u);
    }
    EXPECT_EQ(errors[0].params.at(1), "COMMIT failed");
    EXPECT_EQ(errors[1].params.at(0), std::to_string(SQLITE_FULL));
    EXPECT_EQ(errors[1].params.at(1), fullReason());
    EXPECT_TRUE(log_->contains("qv:RunJobPrepare: COMMIT failed: " + fullReason() +
                               "; the run id of job 'J' was not "
                               "stored."))
        << log_->text();
    EXPECT_FALSE(log_->contains("Caught (")) << log_->text();

    // With room again the same call prepares the job.
    ASSERT_TRUE(disk.makeRoom());
    InProcessService::Call again(service.session());
    EXPECT_EQ(qv__RunJobPrepare(again.soap(), name, response), SOAP_OK);
    EXPECT_NE(response.run_job_handle, 0u);
}

// A run id the repository cannot give: how RunJobPrepare answers it says
// which fault it was. An empty run key table is the plain refusal (code 23,
// an exception of the preparation, with its message); a statement the
// repository refused is its fault (code 30, whose last parameter is the back
// end's reason).
struct RunIdRefusal {
    const char* what;
    const char* setup; // the statement that makes the draw fail
    std::vector<int> codes; // of the answer's errors
    std::string reason; // the last parameter of the last error
};

void PrintTo(const RunIdRefusal& refusal, std::ostream* out)
{
    *out << refusal.what;
}

class RunJobPrepareWithoutARunId : public RunJobRepository, public ::testing::WithParamInterface<RunIdRefusal> { };

TEST_P(RunJobPrepareWithoutARunId, AnswersWhatRefusedTheRunId)
{
    const RunIdRefusal& refusal = GetParam();
    start();
    repositoryExec(refusal.setup);
    InProcessService service;
    InProcessService::Call call(service.session());
    qv__RunJobPrepareResponse response;
    char name[] = "J";
    ASSERT_EQ(qv__RunJobPrepare(call.soap(), name, response), SOAP_FAULT);
    const std::vector<InProcessService::Error> errors = call.errors();
    std::vector<int> codes;
    for (const InProcessService::Error& error : errors)
        codes.push_back(error.code);
    EXPECT_EQ(codes, refusal.codes) << log_->text();
    ASSERT_FALSE(errors.empty());
    ASSERT_FALSE(errors.back().params.empty());
    EXPECT_EQ(errors.back().params.back(), refusal.reason);
}

INSTANTIATE_TEST_SUITE_P(RunKey, RunJobPrepareWithoutARunId,
                         ::testing::Values(RunIdRefusal{"no run key row",
                                                        "DELETE FROM RUN_KEY",
                                                        {23},
                                                        "No run id could be drawn for job 'J' (run key status 2)."},
                                           RunIdRefusal{"the run key update refused",
                                                        "CREATE TRIGGER lock_run_key BEFORE UPDATE ON RUN_KEY "
                                                        "BEGIN SELECT RAISE(ABORT, 'run key locked'); END;",
                                                        {30, 30},
                                                        "run key locked"}));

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

// A repository whose table of runs under way was dropped while the server
// runs: each run still stores its whole history (rows and delta records),
// with its own status, and the log says once, not per run, that a crash now
// leaves no trace.
TEST_F(RunJobRepository, AHistoryIsSavedWholeWithoutTheTableOfRunsUnderWay)
{
    start();
    InProcessService service;
    RunJob held = heldJob();
    ASSERT_TRUE(dispatchHeld(held));
    const uint32_t first = held.getWork().getRunId().getRunId();
    ASSERT_EQ(underWay(), (Rows{{std::to_string(first)}}));
    {
        OtherConnection other(repositoryPath_);
        ASSERT_EQ(other.exec("DROP TABLE RUNS_UNDER_WAY"), "");
    }
    held.cancel(RunID(first, 0, 0));
    ASSERT_TRUE(waitForEnd(held));

    // The second run compares with delta processing: its clean pairs store
    // their delta partitions in the same save.
    repositoryExec("UPDATE COMPARE_PAIRS SET DELTA_PROCESSING_ENABLED = 'Y '");
    RunJob next = prepared("J");
    ASSERT_EQ(next.selectComparePairs({}, 0, {}, QVProfile(), true), 0) << next.getWork().getPlanError();
    ASSERT_EQ(next.dispatch(), 0);
    ASSERT_TRUE(waitForEnd(next));
    const uint32_t second = next.getWork().getRunId().getRunId();

    for (uint32_t runId : {first, second}) {
        SCOPED_TRACE(runId);
        EXPECT_EQ(historyRows(runId), kWholeHistory) << log_->text();
        std::string unsaved;
        EXPECT_FALSE(factory_->findUnsavedHistory(runId, unsaved)) << unsaved;
    }
    EXPECT_EQ(rows("JOB_RUNS", {"RUN_ID", "STATUS"}),
              (Rows{{std::to_string(first), "C "}, {std::to_string(second), "F "}}));
    EXPECT_FALSE(rows("COMPARE_PAIR_DELTAS", {"RUN_ID"}, "RUN_ID = " + std::to_string(second)).empty());
    // Finished statistics: the first run cancelled (3), the second with
    // pairs out of sync (1).
    const JobItem cancelled = finishedJob(service, first);
    EXPECT_EQ(cancelled.call, SOAP_OK);
    EXPECT_EQ(cancelled.runId, static_cast<int>(first));
    EXPECT_EQ(cancelled.status, 3);
    const JobItem outOfSync = finishedJob(service, second);
    EXPECT_EQ(outOfSync.call, SOAP_OK);
    EXPECT_EQ(outOfSync.runId, static_cast<int>(second));
    EXPECT_EQ(outOfSync.status, 1);

    EXPECT_EQ(log_->count("The table RUNS_UNDER_WAY is missing"), 1u) << log_->text();
    EXPECT_TRUE(log_->contains("a run the server does not finish (a crash or a kill) will leave no trace"))
        << log_->text();
    EXPECT_FALSE(log_->contains("not saved")) << log_->text();
    EXPECT_FALSE(log_->contains("could not be recorded")) << log_->text();
    EXPECT_FALSE(log_->contains("could not be removed")) << log_->text();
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
