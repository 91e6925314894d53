#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PooledHouseKeeper.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeperException.h"

namespace {

TEST(HouseKeeper, StartingTwiceThrows)
{
    HouseKeeper houseKeeper(240);
    houseKeeper.start();
    try {
        houseKeeper.start();
        FAIL() << "a second start went through";
    } catch (const HouseKeeperException& e) {
        EXPECT_STREQ(e.getName(), "HouseKeeperException");
        EXPECT_STREQ(e.getMessage(), "Housekeeper has already been started");
    }
    HouseKeeper copy(houseKeeper); // copies share the state
    EXPECT_THROW(copy.start(), HouseKeeperException);
}

TEST(HouseKeeper, StopBeforeStartDoesNothing)
{
    HouseKeeper houseKeeper(240);
    houseKeeper.stop();
    EXPECT_NO_THROW(houseKeeper.start());
}

TEST(HouseKeeper, StopWhileTheLoopWaitsToStartEndsIt)
{
    LogCapture capture;
    RunLog wait;
    HouseKeeper houseKeeper(240);
    PooledHouseKeeper pooled(houseKeeper);
    houseKeeper.start();
    pooled.launch();
    // The line is written under the lock that the wait releases.
    ASSERT_TRUE(wait.waitFor([&] { return capture.contains("housekeeper_main(). Waiting to start..."); }));
    houseKeeper.stop();
    EXPECT_EQ(pooled.task().join(30000), RW_THR_COMPLETED);
}

TEST(HouseKeeper, StopEndsARunningLoopBeforeItsFirstTick)
{
    RunLog log;
    HouseKeeper houseKeeper(240);
    houseKeeper.add(RWFunctor0([&] { log.add("A"); }), 30);
    PooledHouseKeeper pooled(houseKeeper);
    houseKeeper.start();
    pooled.launch();
    houseKeeper.go();
    houseKeeper.stop();
    EXPECT_EQ(pooled.task().join(30000), RW_THR_COMPLETED);
    EXPECT_EQ(pooled.task().getCompletionState(), RW_THR_NORMAL);
    EXPECT_TRUE(log.runs().empty());
}

TEST(HouseKeeperException, Constructors)
{
    EXPECT_STREQ(HouseKeeperException().getName(), "HouseKeeperException");
    EXPECT_STREQ(HouseKeeperException("text").getMessage(), "text");
    const HouseKeeperException taken(KorvessaException("Other", "its message"));
    EXPECT_STREQ(taken.getName(), "HouseKeeperException");
    EXPECT_STREQ(taken.getMessage(), "its message");
    const HouseKeeperException formatted(KorvessaException::formatted, "%d ticks", 3);
    EXPECT_STREQ(formatted.getMessage(), "3 ticks");
    const HouseKeeperException cut(KorvessaException::formatted, "%0300d", 7);
    EXPECT_EQ(std::string(cut.getMessage()).size(), 199u);
}

} // namespace
