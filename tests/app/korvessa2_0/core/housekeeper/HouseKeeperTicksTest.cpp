// The housekeeper's loop with a one-second tick.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "LogCapture.h"
#include "PooledHouseKeeper.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWxmsg.h"

namespace {

class HouseKeeperTicks : public ::testing::Test {
protected:
    HouseKeeperTicks() : houseKeeper(1), pooled(houseKeeper) { }

    RWFunctor0 recorder(const std::string& name)
    {
        return RWFunctor0([this, name] { log.add(name); });
    }
    void launch()
    {
        houseKeeper.start();
        pooled.launch();
        houseKeeper.go();
    }
    void stopAndJoin()
    {
        houseKeeper.stop();
        ASSERT_EQ(pooled.task().join(30000), RW_THR_COMPLETED);
    }

    RunLog log;
    HouseKeeper houseKeeper;
    PooledHouseKeeper pooled;
};

TEST_F(HouseKeeperTicks, RunsTheDueJanitorsInOrderOnEveryTick)
{
    const RWFunctor0 a = recorder("A");
    houseKeeper.add(a, 30);
    houseKeeper.add(recorder("B"), 30);
    houseKeeper.add(a, 30); // the same functor again: still one janitor
    houseKeeper.add(recorder("Never"), 0); // 0 + 0 is below the first tick
    launch();
    ASSERT_TRUE(log.waitFor([&] { return log.count("B") >= 3; }));
    stopAndJoin();
    const std::vector<std::string> runs = log.runs();
    ASSERT_GE(runs.size(), 6u);
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i], i % 2 == 0 ? "A" : "B") << i;
    // And nothing runs once the loop has ended.
    const size_t after = runs.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(log.runs().size(), after);
}

TEST_F(HouseKeeperTicks, TraceBitOneLogsEachTickAndItsWork)
{
    ServerConfig* config = ServerConfig::instance("", "");
    ASSERT_TRUE(config->setValue("server.trace_flags 0x1"));
    LogCapture capture;
    houseKeeper.add(recorder("A"), 30);
    launch();
    ASSERT_TRUE(log.waitFor([&] { return log.count("A") >= 1; }));
    stopAndJoin();
    ASSERT_TRUE(config->setValue("server.trace_flags 0"));
    EXPECT_TRUE(capture.contains("housekeeper_main(). Checking work ...")) << capture.text();
    EXPECT_TRUE(capture.contains("housekeeper_main(). Work to do (1)..."));
    delete config;
}

TEST_F(HouseKeeperTicks, AJanitorThatThrowsIsLoggedAndRunsAgainOnItsNextTick)
{
    LogCapture capture;
    houseKeeper.add(RWFunctor0([&] {
                        log.add("K");
                        throw KorvessaException("SomeException", "went wrong");
                    }),
                    30);
    houseKeeper.add(RWFunctor0([&] {
                        log.add("X");
                        throw RWxmsg("kit failure");
                    }),
                    30);
    houseKeeper.add(RWFunctor0([&] {
                        log.add("U");
                        throw 42;
                    }),
                    30);
    houseKeeper.add(recorder("C"), 30);
    launch();
    ASSERT_TRUE(log.waitFor([&] { return log.count("C") >= 2; }));
    stopAndJoin();
    EXPECT_GE(log.count("K"), 2);
    EXPECT_GE(log.count("X"), 2);
    EXPECT_GE(log.count("U"), 2);
    EXPECT_EQ(pooled.task().getCompletionState(), RW_THR_NORMAL);
    EXPECT_TRUE(capture.contains("KORVESSA ERROR   000000 Caught KorvessaException:SomeException, message: went wrong"))
        << capture.text();
    EXPECT_TRUE(capture.contains("Caught RWxmsg, message: kit failure"));
    EXPECT_TRUE(capture.contains("Caught unrecognized exception!"));
    EXPECT_TRUE(capture.contains("housekeeper_main(). Starting..."));
    EXPECT_TRUE(capture.contains("HouseKeeper::stop():"));
    // Tick lines only come with trace bit 0x1.
    EXPECT_FALSE(capture.contains("Checking work"));
}

TEST_F(HouseKeeperTicks, ACancellationInAJanitorEndsTheLoopAsCancelled)
{
    std::atomic<bool> running{false};
    const RWFunctor0 waiter([&] {
        running = true;
        for (;;) {
            rwServiceCancellation();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    houseKeeper.add(waiter, 30);
    launch();
    ASSERT_TRUE(log.waitFor([&] { return running.load(); }));
    pooled.task().requestCancellation();
    ASSERT_EQ(pooled.task().join(30000), RW_THR_COMPLETED);
    EXPECT_EQ(pooled.task().getCompletionState(), RW_THR_CANCELED);
    // Its run was recorded as over: removing it does not wait for it.
    houseKeeper.remove(waiter);
}

TEST_F(HouseKeeperTicks, RemoveWaitsForARunningJanitorAndItRunsNoMore)
{
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    const RWFunctor0 slow([&] {
        log.add("S");
        running = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    houseKeeper.add(slow, 30);
    houseKeeper.add(recorder("C"), 30);
    launch();
    ASSERT_TRUE(log.waitFor([&] { return running.load(); }));
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        houseKeeper.remove(slow);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(removed.load());
    release = true;
    remover.join();
    const int ticksBefore = log.count("C");
    ASSERT_TRUE(log.waitFor([&] { return log.count("C") >= ticksBefore + 2; }));
    EXPECT_EQ(log.count("S"), 1);
    stopAndJoin();
}

} // namespace
