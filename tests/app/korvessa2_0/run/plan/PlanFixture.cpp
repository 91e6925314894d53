/*
 * Builds each test's repository, configuration and definitions, tears them down again, and offers
 * helpers that create groups, pairs, jobs and past runs. SetUp picks SQLite or MariaDB by the test
 * parameter, points the process-wide Persistence pool and a raw RWDB handle at it, reads a
 * configuration naming the temporary data directory, and then seeds the "daily run" definitions.
 * The helpers store the ids they create in groupIds_, pairIds_, pairGroups_ and jobId_, and later
 * helpers read those maps, so a group must exist before its pairs, and job "daily run" before
 * addPreviousRun. TearDown deletes both singletons.
 */
#include "PlanFixture.h"

#include <cstdio>
#include <cstdlib>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "platform/db/RWDBManager.h"
#include "support/RepositoryTestSupport.h"

void PlanCases::SetUp()
{
    std::string why;
    // When no MariaDB server is reachable the test is skipped, unless korvtest::mariaDbRequired
    // turns that into a failure.
    if (GetParam() == "mariadb") {
        if (!korvtest::mariaDbServer(server_, why)) {
            if (korvtest::mariaDbRequired())
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        ASSERT_TRUE(korvtest::createMariaDbRepository(server_, mariaDbName_, why)) << why;
        Persistence::instance(4, DBTypeMySql, server_.host, server_.user, server_.password, mariaDbName_,
                              server_.portText());
        // database_ is a second route into the same repository, used by exec for raw statements.
        database_ = RWDBManager::database("mariadb", server_.host, server_.user, server_.password, mariaDbName_,
                                          server_.properties());
    } else {
        ASSERT_TRUE(korvtest::createSqliteRepository(sqlitePath_, why)) << why;
        Persistence::instance(4, DBTypeSarvexQtl, "", "", "", sqlitePath_, "");
        database_ = RWDBManager::database("sqlite", "", "", "", sqlitePath_);
    }
    ASSERT_TRUE(Persistence::instance()->isValid());

    // The configuration only gives the data directory here; the free-memory
    // figure keeps its sizing independent of the machine.
    const std::string config = dir_.write("korvessa.cfg", "server.korvessa_data " + data() + "\n");
    // The variable is set only around readFile and removed straight after it.
    setenv("KORVESSA_AVAILABLE_MEMORY", "2147483648", 1);
    ServerConfig* cfg = ServerConfig::instance("", config);
    const bool read = cfg->readFile();
    unsetenv("KORVESSA_AVAILABLE_MEMORY");
    ASSERT_TRUE(read) << cfg->getErrorText();

    // The two connections are written by plain SQL with ids 11 and 12; the groups and job below
    // name them src and targ.
    for (const char* values : {"(11, 'src', 'sarvex'", "(12, 'targ', 'sarvex'"})
        ASSERT_TRUE(exec(std::string("INSERT INTO CONNECTIONS (CONNECTION_ID, NAME, TYPE, MGR_NAME, PORT, "
                                     "CREATE_DATE, MODIFY_DATE) VALUES ") +
                         values + ", '127.0.0.1', 1, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"));
    DBConnection c = connection();
    for (const char* name : {"jp", "pp"}) {
        QVProfile profile(c);
        profile.setName(name);
        ASSERT_EQ(profile.create(), 0) << name;
    }
    for (const char* group : {"G1", "G2", "G3"})
        addGroup(group);
    // The third argument enables the pair: p2 and x1 are off, which leaves G2 with no enabled
    // pair.
    addPair("G1", "p1", true);
    addPair("G1", "p2", false);
    addPair("G1", "p3", true);
    addPair("G2", "x1", false);
    addPair("G3", "q1", true);
    addJob("daily run", {"G1", "G2", "G3"});
    // With RUN_KEY at 41, the first prepare draws 42.
    ASSERT_TRUE(exec("UPDATE RUN_KEY SET RUN_ID = 41"));
}

void PlanCases::TearDown()
{
    // Deleting the singletons lets the next test's SetUp create them anew for its own repository
    // and configuration.
    delete ServerConfig::getInstance();
    delete Persistence::instance();
    // Only the branch that ran set one of these names, so only that repository is removed.
    if (!mariaDbName_.empty())
        korvtest::dropMariaDbDatabase(server_, mariaDbName_);
    if (!sqlitePath_.empty())
        std::remove(sqlitePath_.c_str());
}

bool PlanCases::logHas(size_t mark, const std::string& text)
{
    // logSince yields the lines written after the mark, and a substring match in any one of them
    // is enough.
    for (const std::string& line : korvtest::logSince(mark))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

bool PlanCases::exec(const std::string& sql)
{
    RWDBConnection c = database_.connection();
    // A failing statement comes back as false rather than as an exception, so callers wrap exec in
    // ASSERT_TRUE.
    return c.executeSql(sql).status.isSuccess();
}

DBConnection PlanCases::connection() const
{
    // Each call wraps the current Persistence instance, so it follows whichever repository SetUp
    // chose.
    return DBConnection(*Persistence::instance());
}

void PlanCases::addGroup(const std::string& name)
{
    DBConnection c = connection();
    QVGroup group(c);
    group.setName(name);
    group.getSrcConnection().setName("src");
    group.getTargConnection().setName("targ");
    ASSERT_EQ(group.create(), 0) << name;
    // The id is kept by group name for addPreviousRun and for the tests that build RunPairs.
    groupIds_[name] = group.getId();
}

int32_t PlanCases::addPair(const std::string& group, const std::string& name, bool included, const std::string& profile,
                           bool deltaEnabled)
{
    DBConnection c = connection();
    QVComparePair pair(c);
    pair.setName(name);
    pair.setGroupName(group);
    pair.setSrcSchemaName("main");
    pair.setTargSchemaName("main");
    pair.setSrcTableName("T_" + name);
    pair.setTargTableName("T_" + name);
    pair.setEnabled(included);
    pair.setDeltaProcessingEnabled(deltaEnabled);
    pair.getProfile().setName(profile);
    // The single key column is ID, typed INTEGER and formatted as String on both sides.
    QVColumn src("ID");
    src.setDatatype("INTEGER");
    src.setFormat(QVFormat::String);
    QVColumn targ("ID");
    targ.setDatatype("INTEGER");
    targ.setFormat(QVFormat::String);
    pair.getKeyColumnPairs().append(QVColumnPair(src, targ));
    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function, and
    // this one returns the id.
    EXPECT_EQ(pair.create(), 0) << name;
    pairIds_[name] = pair.getId();
    // pairGroups_ lets addPreviousRun find a pair's group id from the pair name alone.
    pairGroups_[name] = group;
    return pair.getId();
}

void PlanCases::addJob(const std::string& name, const std::vector<std::string>& groups, const std::string& profile)
{
    DBConnection c = connection();
    QVJob job(c);
    job.setName(name);
    job.getSrcConnection().setName("src");
    job.getTargConnection().setName("targ");
    job.getProfile().setName(profile);
    // Groups are attached by name; a name listed twice is attached twice, as the "twice" job in
    // the session test shows.
    for (const std::string& groupName : groups) {
        QVGroup group(c);
        group.setName(groupName);
        job.addGroup(group);
    }
    ASSERT_EQ(job.create(), 0) << name;
    // Only the id of "daily run" is kept, so addPreviousRun always files runs under that job.
    if (name == "daily run")
        jobId_ = job.getId();
}

void PlanCases::addPreviousRun(const std::string& pair, uint32_t runId, int hour, uint64_t rowsOOS, int deltaRows,
                               uint64_t errors, bool cancelled)
{
    DBConnection c = connection();
    QVComparePairRuns run(c);
    run.setRunId(runId);
    // The group number and the pair number are 1 for every pair, whatever its place in the job.
    run.setGroupNum(1);
    run.setComparePairNum(1);
    run.setJobId(static_cast<uint32_t>(jobId_));
    run.setGroupId(static_cast<uint32_t>(groupIds_[pairGroups_[pair]]));
    run.setComparePairId(static_cast<uint32_t>(pairIds_[pair]));
    // The run starts on the given hour and stops half an hour later; tests order the runs of one
    // pair by this hour.
    run.setStartDate(RWDateTime(2026, 3, 4, hour, 0, 0));
    run.setStopDate(RWDateTime(2026, 3, 4, hour, 30, 0));
    run.setNumRowsOOS(rowsOOS);
    run.setNumErrors(errors);
    run.setCancelled(cancelled);
    ASSERT_EQ(run.insert(), 0);
    // As a finished run leaves them: its statistics, whose confirm step
    // checked the out-of-sync rows, and each side's partitions, which read as
    // many rows as the run compared (none).
    QVComparePairStats stats(c);
    stats.setRunId(int32_t(runId));
    stats.setGroupNum(1);
    stats.setComparePairNum(1);
    stats.setJobId(jobId_);
    stats.setGroupId(groupIds_[pairGroups_[pair]]);
    stats.setComparePairId(pairIds_[pair]);
    stats.setStartDate(run.getStartDate());
    stats.setStopDate(run.getStopDate());
    // The confirmed out-of-sync total equals rowsOOS.
    stats.setCoosTotalRows(rowsOOS);
    ASSERT_EQ(stats.insert(), 0);
    // Each delta row adds one source and one target partition row, numbered from 1: deltaRows 2
    // gives partition ids 1, 1, 2, 2, four rows in all.
    for (int i = 0; i < deltaRows; ++i) {
        for (bool source : {true, false}) {
            QVComparePairDeltas delta;
            delta.setConnection(c);
            delta.setRunId(runId);
            delta.setGroupNum(1);
            delta.setComparePairNum(1);
            delta.setGroupId(static_cast<uint32_t>(groupIds_[pairGroups_[pair]]));
            delta.setComparePairId(static_cast<uint32_t>(pairIds_[pair]));
            delta.setPartitionName("part");
            delta.setPartitionId(i + 1);
            delta.setSide(source);
            ASSERT_EQ(delta.insert(), 0);
        }
    }
}
