/*
 * Builds the world a job run needs and tears it down. SetUpTestSuite makes the source and target
 * SQLite databases once, with job J's tables and the target's differences, and starts one manager
 * process on each; these are shared by every test of the suite. start() then builds, per test, the
 * configuration, a repository, the process-wide singletons and the definitions of job J, and
 * TearDown stops any running job before destroying those singletons and deleting the repository
 * files. The helpers read and write the repository through direct SQLite connections, wait with a
 * bound on a run's thread or on the captured log, and count agents and threads so a test can check
 * that a run left nothing behind. prepared(), rows() and repositoryExec() need start() first,
 * since it sets up the repository they use.
 */
#include "RunJobFixture.h"

#include <dirent.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "ConfigTestSupport.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/NSortLibrary.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/repository/RepositoryUpgrade.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "platform/db/DBRepositoryCreator.h"
#include "support/TestDatabases.h"

// Suite-wide state, made in SetUpTestSuite and deleted in TearDownTestSuite.
TempDir* RunJobFixture::tables_ = nullptr;
ManagerProcess* RunJobFixture::sourceManager_ = nullptr;
ManagerProcess* RunJobFixture::targetManager_ = nullptr;

namespace {

// Bound of every wait on a run: long enough for a loaded machine, short
// enough that a failing test ends.
const auto kRunBound = std::chrono::seconds(180);

// One schema for every table of both databases, so the pairs can map columns and keys by name.
const char* const kTable = "(ID INTEGER PRIMARY KEY, A INTEGER, B TEXT, C REAL)";
// A recursive query yields keys 1 to 10000; for example key 4 becomes the row (4, 12, 'row 4',
// 1.0).
const char* const kRows = "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 10000) "
                          "SELECT k, k * 3, 'row ' || k, k / 4.0 FROM n";

std::string table(const std::string& name)
{
    // Creates one table and fills it with the 10000 rows in one script.
    return "CREATE TABLE " + name + " " + kTable + "; INSERT INTO " + name + " " + kRows + ";";
}

// 10 changed, 7 missing and 5 extra rows in the target's copy of a table.
std::string differences(const std::string& name)
{
    // The update hits the 10 keys 1000, 2000, ..., 10000; none of the deleted keys 1001..1007 is a
    // multiple of 1000, so no row is both changed and missing; the copies of keys 1..5 come back
    // as keys 10001..10005.
    return "UPDATE " + name + " SET A = A + 1 WHERE ID % 1000 = 0;" + "DELETE FROM " + name +
           " WHERE ID BETWEEN 1001 AND 1007;" + "INSERT INTO " + name + " SELECT ID + 10000, A, B, C FROM " + name +
           " WHERE ID <= 5;";
}

std::string text(sqlite3_stmt* statement, int column)
{
    const unsigned char* value = sqlite3_column_text(statement, column);
    // A SQL NULL becomes the text "NULL", so a stored string "NULL" would look the same in the
    // results.
    return value ? reinterpret_cast<const char*>(value) : "NULL";
}

} // namespace

void RunJobFixture::SetUpTestSuite()
{
    tables_ = new TempDir("korv-run-tables");
    const std::string source = tables_->file("source.db");
    const std::string target = tables_->file("target.db");
    std::string sourceSql, targetSql;
    // Only Q gets no differences, which gives G2 its one in-sync pair.
    for (const char* name : {"T1", "T2", "T3", "Q"}) {
        sourceSql += table(name);
        targetSql += table(name);
        if (std::string(name) != "Q")
            targetSql += differences(name);
    }
    sqliteExec(source, sourceSql);
    sqliteExec(target, targetSql);
    // Each manager logs into its own folder, which agentPids() reads later.
    sourceManager_ = new ManagerProcess(source, tables_->makeDir("source-log"));
    targetManager_ = new ManagerProcess(target, tables_->makeDir("target-log"));
}

void RunJobFixture::TearDownTestSuite()
{
    // The managers go first, while the folder holding their databases and logs still exists.
    delete sourceManager_;
    delete targetManager_;
    delete tables_;
    sourceManager_ = targetManager_ = nullptr;
    tables_ = nullptr;
}

void RunJobFixture::start(const std::string& extraConfig, const ProfileSettings& profileSettings, bool serverSort,
                          uint64_t sortMemoryMb)
{
    dir_ = std::make_unique<TempDir>("korv-run-job");
    log_ = std::make_unique<LogCapture>();
    {
        // The memory override lasts only while the configuration file is read.
        MemoryOverride memory(TWO_GB);
        const std::string file =
            dir_->write("korvessa.cfg", "server.korvessa_data " + dataDir() + "\n" + extraConfig + "\n");
        ServerConfig* config = ServerConfig::instance("", file);
        ASSERT_TRUE(config->readFile()) << config->getErrorText();
    }
    std::string error;
    // Three ways to make the repository: the default helper; a blank repository made in
    // repositoryDir_ or the test's folder; or the test's own schema script run on a new file.
    if (repositoryDir_.empty() && repositoryScript_.empty()) {
        ASSERT_TRUE(korvtest::createSqliteRepository(repositoryPath_, error)) << error;
    } else {
        repositoryPath_ = (repositoryDir_.empty() ? dir_->file("") : repositoryDir_ + "/") + "korvessa.db";
        if (repositoryScript_.empty())
            ASSERT_TRUE(DBRepositoryCreator::create("sqlite", "", "", "", repositoryPath_, "", error)) << error;
        else
            sqliteExec(repositoryPath_, repositoryScript_);
    }
    Persistence* persistence = Persistence::instance(20, DBTypeSarvexQtl, "", "", "", repositoryPath_, "");
    ASSERT_TRUE(persistence && persistence->isValid());
    // Only a repository made from a script is upgraded, as a server's start would do.
    if (!repositoryScript_.empty())
        ASSERT_TRUE(RepositoryUpgrade::run(*persistence)) << log_->text();
    RHSAgentSyncTable::instance(11);
    StatsMgr::instance(10);
    // The factory's clock reads now_ through `this`; TearDown destroys the factory, so the lambda
    // never outlives the fixture.
    factory_ = RunJobFactory::instance(HouseKeeper(240), 100, 480, 3600, [this] { return now_; });
    ASSERT_TRUE(DefaultProfile::load());
    if (serverSort) {
        NSortLibrary* library = NSortLibrary::instance();
        ASSERT_TRUE(library->loadFrom(BIGSORT_LIBRARY_PATH));
        // The size is given in megabytes and passed in bytes, for example 64 becomes 67108864.
        library->setAvailableMemory(sortMemoryMb * 1048576ULL);
    }

    // Connections to the two managers, groups, pairs and the job.
    for (const auto& side : {std::make_pair("src", sourceManager_), std::make_pair("targ", targetManager_)})
        repositoryExec(std::string("INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, "
                                   "CREATE_DATE, MODIFY_DATE) VALUES (") +
                       (side.first == std::string("src") ? "11" : "12") + ", '" + side.first +
                       "', 'sarvex', '127.0.0.1', " + std::to_string(side.second->port()) +
                       ", CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)");
    DBConnection connection(*persistence);
    // The profile "run" holds the given settings; job J refers to it by name.
    QVProfile profile(connection);
    profile.setName("run");
    for (const auto& setting : profileSettings)
        profile.setValue(setting.first, QVProfileValue(setting.second.c_str(), false));
    ASSERT_EQ(profile.create(), 0);
    QVJob job(connection);
    job.setName("J");
    job.getProfile().setName("run");
    struct PairDef {
        const char* group;
        const char* name;
        const char* table;
    } pairs[] = {{"G1", "p1", "T1"}, {"G1", "p2", "T2"}, {"G1", "p3", "T3"}, {"G2", "q1", "Q"}};
    for (const char* groupName : {"G1", "G2"}) {
        QVGroup group(connection);
        group.setName(groupName);
        group.getSrcConnection().setName("src");
        group.getTargConnection().setName("targ");
        ASSERT_EQ(group.create(), 0) << groupName;
        // Only the pairs of the current group are created, after that group exists.
        for (const PairDef& def : pairs) {
            if (std::string(def.group) != groupName)
                continue;
            QVComparePair pair(connection);
            pair.setGroupName(def.group);
            pair.setName(def.name);
            pair.setSrcSchemaName("main");
            pair.setSrcTableName(def.table);
            pair.setTargSchemaName("main");
            pair.setTargTableName(def.table);
            pair.setColsSystemMapped(true);
            pair.setPkeySystemMapped(true);
            pair.setEnabled(true);
            ASSERT_EQ(pair.create(), 0) << def.name;
        }
        // The job refers to each group through a fresh QVGroup carrying only the group's name.
        QVGroup member(connection);
        member.setName(groupName);
        job.addGroup(member);
    }
    ASSERT_EQ(job.create(), 0);
}

void RunJobFixture::TearDown()
{
    // Running jobs are stopped before the singletons they use are destroyed.
    if (factory_)
        factory_->stopRunningJobs(true);
    DefaultProfile::destroy();
    // The singletons are destroyed largely in the reverse of the order start() made them in.
    RunJobFactory::destroyInstance();
    NSortLibrary::destroyInstance();
    StatsMgr::destroyInstance();
    RHSAgentSyncTable::destroyInstance();
    Persistence::destroyInstance();
    ServerConfig::destroyInstance();
    factory_ = nullptr;
    // The repository can lie outside the test's folder, so its file and SQLite's side files are
    // removed by name.
    if (!repositoryPath_.empty()) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::remove((repositoryPath_ + suffix).c_str());
    }
    log_.reset();
    dir_.reset();
}

// The job is prepared with the options set, but the factory's handle table never sees it.
RunJob RunJobFixture::prepared(const std::string& jobName, const std::vector<std::pair<int32_t, std::string>>& options)
{
    RunJob job(jobName);
    RunOptions runOptions;
    for (const auto& option : options)
        runOptions.setOption(option.first, option.second);
    job.setRunOptions(runOptions);
    job.prepare();
    return job;
}

bool RunJobFixture::waitForEnd(const RunJob& job)
{
    RWThread thread = job.getRunThread();
    // With no valid run thread there is nothing to wait for, and that counts as not ended.
    if (!thread.isValid())
        return false;
    // Only a thread that completed within the 180 second bound counts as ended; a time-out returns
    // false.
    return thread.join(std::chrono::duration_cast<std::chrono::milliseconds>(kRunBound).count()) == RW_THR_COMPLETED;
}

bool RunJobFixture::waitForLog(const std::string& text)
{
    const auto end = std::chrono::steady_clock::now() + kRunBound;
    // Polls the captured log every 20 ms until the text appears or the bound passes.
    while (!log_->contains(text)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::vector<std::string>>
RunJobFixture::rows(const std::string& table, const std::vector<std::string>& columns, const std::string& where)
{
    // Columns may be SQL expressions, since they are pasted into the statement as they are.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i];
    // Ordering by the first column makes the row order fixed for comparisons; at() throws on an
    // empty column list.
    sql += " FROM " + table + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + columns.at(0);
    std::vector<std::vector<std::string>> result;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // A separate read-only connection per call sees what the server has committed without holding
    // a write lock.
    if (sqlite3_open_v2(repositoryPath_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < static_cast<int>(columns.size()); ++i)
                row.push_back(text(statement, i));
            result.push_back(row);
        }
    } else {
        // A failed open or prepare is reported as a test failure and yields no rows.
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    // Finalizing a null statement and closing a null connection do nothing, so this cleanup also
    // serves the failure path.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

void RunJobFixture::repositoryExec(const std::string& sql)
{
    sqlite3* db = nullptr;
    char* error = nullptr;
    ASSERT_EQ(sqlite3_open(repositoryPath_.c_str(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before it is freed, and the connection is closed before the assertion
    // can return early.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
}

std::vector<pid_t> RunJobFixture::agentPids()
{
    // Agent process ids come from the two managers' log folders, the source's first.
    std::vector<pid_t> pids = loggedAgentPids(tables_->file("source-log"));
    for (pid_t pid : loggedAgentPids(tables_->file("target-log")))
        pids.push_back(pid);
    return pids;
}

size_t RunJobFixture::threadCount()
{
    size_t count = 0;
    // Each entry of /proc/self/task is one thread of this process; "." and ".." are skipped.
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

void RunJobFixture::expectNothingLeft(size_t threadsBefore)
{
    for (pid_t pid : agentPids())
        EXPECT_TRUE(processGone(pid)) << "agent " << pid;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Threads may take a while to exit after a run, so the count is polled for up to 30 seconds
    // before the check.
    while (threadCount() > threadsBefore && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LE(threadCount(), threadsBefore);
}

std::vector<int32_t> RunJobFixture::pairStates(const RunJob& job)
{
    std::vector<int32_t> states;
    for (const WorkItem& item : job.getWork().getWorkItems()) {
        RunningComparePairStatsHandle& stats = item.getComparePairInfo().getStatsHandle();
        // Each state is read under its statistics handle's lock.
        StatsHandleLock lock(stats);
        states.push_back(stats.getState());
    }
    return states;
}
