// Statistics readers and their table: keeps on jobs, the table's limit,
// expiry of readers left idle, and the dump.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StatsTestJob.h"
#include "TestObj.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"

namespace {

// Fixture that creates the StatsMgr and StatsReaderFactory singletons fresh for each test; the
// factory reads its time from clock, so tests move time by hand.
class StatsReaderTest : public ::testing::Test {
protected:
    StatsReaderTest()
    {
        manager = StatsMgr::instance(5000);
        // The tests below expect the 101st open reader to be refused and a reader idle for exactly
        // 3600 clock units to survive, matching the 100 and 3600 passed here.
        factory = StatsReaderFactory::instance(HouseKeeper(240), 100, 480, 3600, clock.clock());
    }
    ~StatsReaderTest() override
    {
        // The factory goes first, before the manager whose jobs its readers keep.
        StatsReaderFactory::destroyInstance();
        StatsMgr::destroyInstance();
    }

    ManualClock clock;
    StatsMgr* manager;
    StatsReaderFactory* factory;
};

TEST_F(StatsReaderTest, AJobLeavesWithItsRunAndItsLastReader)
{
    auto job = std::make_unique<StatsTestJob>(5, 1, 1);
    job->publish();
    const uint64_t handle = factory->open(RunID(5, 0, 0), 2);
    ASSERT_NE(StatsReaderFactory::kNoReader, handle);
    // open returns the reader already kept, so unkeep hands it back; from here the reader's hold
    // on the job lives only in the factory's table.
    factory->unkeep(handle);
    job->runAll();
    job.reset(); // the run ends; the reader still holds the job

    {
        // keep hands out the reader for a live handle and must be paired with unkeep before the
        // handle is closed.
        StatsReader reader = factory->keep(handle);
        EXPECT_EQ(3u, reader.read().size()) << "the final statistics, once";
        EXPECT_TRUE(reader.read().empty());
        factory->unkeep(handle);
    }
    // The run's own keep went with job.reset(), so the reader's keep alone holds job 5 registered.
    EXPECT_TRUE(manager->findJob(RunID(5, 0, 0)).isValid());

    // Closing the last reader drops the last keep: its handle turns bad, job 5 leaves the manager,
    // and a new open on run 5 returns kNoReader instead of throwing.
    factory->close(handle);
    EXPECT_THROW(factory->keep(handle), HandleMgrJanitorBadHandle);
    EXPECT_FALSE(manager->findJob(RunID(5, 0, 0)).isValid());
    EXPECT_EQ(StatsReaderFactory::kNoReader, factory->open(RunID(5, 0, 0), 0));
    EXPECT_EQ(StatsReaderFactory::kNoReader, factory->open(RunID(6, 0, 0), 0)) << "never registered";
}

TEST_F(StatsReaderTest, TheHundredAndFirstOpenReaderIsRefused)
{
    StatsTestJob job(5, 1, 1);
    job.publish();
    std::vector<uint64_t> handles;
    // Even i opens on run 0 and odd i on run 5, giving 50 readers each and filling all 100 slots.
    for (int i = 0; i < 100; ++i)
        handles.push_back(factory->open(RunID(i % 2 == 0 ? 0 : 5, 0, 0), 1));
    {
        LogCapture log;
        // Both refusals throw, whichever run they ask for.
        EXPECT_THROW(factory->open(RunID(5, 0, 0), 1), HandleMgrNoMoreHandles);
        EXPECT_THROW(factory->open(RunID(0, 0, 0), 1), HandleMgrNoMoreHandles);
    }
    // The refused reader dropped its keep again: 50 readers and the run hold
    // the job.
    job.guard = StatsMgrUnkeepGuard();
    // Odd indices 1, 3, ..., 99 are the 50 run-5 readers; job 5 can only be gone after they close
    // if the refused opens left no keep behind.
    for (size_t i = 1; i < handles.size(); i += 2)
        factory->close(handles[i]);
    EXPECT_FALSE(manager->findJob(RunID(5, 0, 0)).isValid());

    // The 50 run-0 readers other than this one stay open.
    factory->close(handles[0]);
    EXPECT_NE(StatsReaderFactory::kNoReader, factory->open(RunID(0, 0, 0), 1)) << "a closed slot is free again";
}

TEST_F(StatsReaderTest, AReaderLeftIdleExpiresAndDropsItsKeep)
{
    StatsTestJob job(7, 1, 1);
    job.publish();
    const uint64_t idle = factory->open(RunID(7, 0, 0), 0);
    const uint64_t inUse = factory->open(RunID(7, 0, 0), 0);
    // idle is handed back, while inUse keeps the keep that open gave it.
    factory->unkeep(idle);
    job.guard = StatsMgrUnkeepGuard(); // the run ended

    // At exactly 3600 units idle the janitor leaves the reader, so expiry needs more than the
    // time-out.
    clock.now += 3600;
    factory->janitor();
    EXPECT_NO_THROW(factory->keep(idle)) << "idle for exactly the time-out";
    factory->unkeep(idle);
    // Another 3601 units pass the time-out, so the janitor removes idle and its handle turns bad.
    clock.now += 3601;
    factory->janitor();
    EXPECT_THROW(factory->keep(idle), HandleMgrJanitorBadHandle);
    EXPECT_NO_THROW(factory->keep(inUse)) << "a kept reader never expires";
    // With the run's keep gone, inUse alone now holds job 7.
    EXPECT_TRUE(manager->findJob(RunID(7, 0, 0)).isValid());

    factory->close(inUse);
    EXPECT_FALSE(manager->findJob(RunID(7, 0, 0)).isValid()) << "both keeps are gone";
}

TEST_F(StatsReaderTest, DumpWritesSixLines)
{
    StatsTestJob job(5, 2, 1);
    job.publish();
    // The reader is built directly on the group-level run id (5, 2, 0), not through the factory.
    StatsReader reader(RunID(5, 2, 0), 1);
    LogCapture log;
    reader.dump();
    // Each entry starts a new line with its time, kind and code ("000000").
    std::vector<std::string> entries;
    std::istringstream in(log.text());
    for (std::string line; std::getline(in, line);) {
        // The code and its two spaces take 8 characters, so a line "time kind 000000 text" yields
        // "text"; lines without the code are kept whole and empty lines are skipped.
        const size_t code = line.find(" 000000 ");
        if (!line.empty())
            entries.push_back(code == std::string::npos ? line : line.substr(code + 8));
    }
    // Run (5, 2, 0) appears as an eight-digit hex value for each part and, in runid, as
    // colon-separated eight-digit fields.
    const std::vector<std::string> expected = {
        "\t======================================",
        "\tStats handle",
        "\t\trun_id: 0x00000005",
        "\t\tgroup_num: 0x00000002",
        "\t\tcompair_pair_num: 0x00000000",
        "\t\trunid: 00000005:00000002:00000000",
    };
    EXPECT_EQ(expected, entries);
}

} // namespace
