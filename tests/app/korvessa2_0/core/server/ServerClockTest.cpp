// The cached clock of a started server.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "app/korvessa2_0/core/server/KorvessaServer.h"

// Polls every 5 ms for up to 10 seconds until the cached time moves, requiring each reading to be
// non-zero and never below the first. It then requires the time to be at most 3 seconds behind
// time().
TEST(ServerClockTest, NowFollowsTheTimeOnceStartedAndIsNeverZero)
{
    KorvessaServer* server = KorvessaServer::instance(3);
    ASSERT_TRUE(server->start());
    const int64_t first = server->now();
    int64_t last = first;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (last == first && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        last = server->now();
        ASSERT_NE(0, last);
        ASSERT_GE(last, first);
    }
    EXPECT_GT(last, first) << "the cached time did not move in 10 seconds";
    EXPECT_LE(last, static_cast<int64_t>(time(nullptr)));
    EXPECT_GE(last, static_cast<int64_t>(time(nullptr)) - 3);
    // After destroyInstance, getInstance must return null.
    KorvessaServer::destroyInstance();
    EXPECT_EQ(nullptr, KorvessaServer::getInstance());
}
