/*
 * Tests the timeutl helpers. They cover elapsed and duration texts, with and without the 99:59:59
 * cap, reading the wall clock against std::chrono, sleeping in steps of 10 ms, and a stopwatch
 * that prints its start and stop lines.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "qvlib/qvstd/timeutl.h"

TEST(Timeutl, ElapsedText)
{
    struct Case {
        int64_t diff;
        const char* text;
    };
    const Case cases[] = {
        {3725, "01:02:05"}, {0, "00:00:00"}, {359999, "99:59:59"}, {360000, "99:59:59"}, {1000000, "99:59:59"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(qvElapsedText(1000000000 + c.diff, 1000000000), c.text) << c.diff;
}

TEST(Timeutl, DurationText)
{
    // The input is in microseconds, and 1.5 s is truncated to 1 s.
    EXPECT_STREQ(qvDurationText(1500000, 0, 0), "00:00:01");
    // A non-zero second argument gives "unknown".
    EXPECT_STREQ(qvDurationText(0, 1, 0), "unknown");
    // Unlike qvElapsedText, this text shows hours beyond 99.
    EXPECT_STREQ(qvDurationText(int64_t(100) * 3600 * 1000000 + 61000000, 0, 0), "100:01:01");
}

TEST(Timeutl, TimeOfDayMatchesTheSystemClock)
{
    qvTimeval tv = {0, 0};
    EXPECT_EQ(qvGetTimeOfDay(&tv), 0);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    EXPECT_LE(std::llabs(secs - tv.tv_sec), 2);
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LT(tv.tv_usec, 1000000);
}

TEST(Timeutl, SleepWaitsAtLeastTheGivenTime)
{
    auto t0 = std::chrono::steady_clock::now();
    qvSleep(2); // 20 ms
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 20);
    qvSleep(0); // yields only
}

TEST(Timeutl, Stopwatch)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(qvTimer(1, "load"), 0);
    // Stopping returns the elapsed whole seconds and prints the stop line.
    long secs = qvTimer(0, "load");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(secs, 0);
    EXPECT_NE(out.find("starting timer - load\n"), std::string::npos);
    EXPECT_NE(out.find("stopping timer - elapsed time "), std::string::npos);
}
