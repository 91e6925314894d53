#pragma once
// A job run end to end in this process: a SQLite repository as the
// process-wide pool, the run-job factory, the statistics manager and the
// default profile, two korvagent managers on loopback serving a source and a
// target database, and the definitions of job "J":
//   group G1: pairs p1, p2, p3 on tables T1, T2, T3, which differ between the
//             sides by 10 changed rows (keys 1000, 2000, ..., 10000), 7 rows
//             missing from the target (1001..1007) and 5 extra ones
//             (10001..10005) in 10 000 rows;
//   group G2: pair q1 on table Q, the same on both sides.
// The pairs map their columns and keys by name when they run. The databases
// and managers are made once per test program; everything else per test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"

class RunJobFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    using ProfileSettings = std::vector<std::pair<QVProfile::QVProfileAttribute, std::string>>;
    // Makes the configuration (server.korvessa_data and the extra lines), the
    // repository with the definitions, and the process-wide objects. The
    // job's profile "run" holds the settings given. With `serverSort` the sort
    // library of this build is loaded with `sortMemoryMb` of memory.
    void start(const std::string& extraConfig = std::string(), const ProfileSettings& profile = {},
               bool serverSort = false, uint64_t sortMemoryMb = 0);

    // A run job of `jobName`, prepared with the options (code, text), not in
    // the factory's table.
    RunJob prepared(const std::string& jobName = "J", const std::vector<std::pair<int32_t, std::string>>& options = {});
    // Waits, bounded, for the run thread to end; false when it did not.
    static bool waitForEnd(const RunJob& job);
    // Waits, bounded, until the log holds the text.
    bool waitForLog(const std::string& text);

    // Rows of a repository table, each column as text ("NULL" for null),
    // ordered by the first column asked.
    std::vector<std::vector<std::string>> rows(const std::string& table, const std::vector<std::string>& columns,
                                               const std::string& where = std::string());
    // Runs a statement on the repository (test set-up only).
    void repositoryExec(const std::string& sql);
    std::string dataDir() const { return dir_->file("data"); }
    // The agents the two managers have started so far.
    static std::vector<pid_t> agentPids();
    // The number of threads of this process.
    static size_t threadCount();
    // Every agent has ended and the process has no more threads than `before`.
    static void expectNothingLeft(size_t threadsBefore);
    // The statistics state of each work item, in plan order.
    static std::vector<int32_t> pairStates(const RunJob& job);

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<LogCapture> log_;
    std::string repositoryPath_;
    // Set before start(): the folder the repository file is made in (a
    // test's own file system), and the schema script it is made from instead
    // of the current one; with a script the repository is brought up to date
    // as a server's start does it (RepositoryUpgrade).
    std::string repositoryDir_;
    std::string repositoryScript_;
    RunJobFactory* factory_ = nullptr;
    // The factory's handle table clock.
    int64_t now_ = 1800000000;

    static TempDir* tables_;
    static ManagerProcess* sourceManager_;
    static ManagerProcess* targetManager_;
};
