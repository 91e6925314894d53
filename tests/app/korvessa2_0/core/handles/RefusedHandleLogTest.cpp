#include "app/korvessa2_0/core/handles/RefusedHandleLog.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestObj.h"

namespace {

int linesWith(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(RefusedHandleLog, AMinuteOfRefusalsCostsOneLineAndOneCount)
{
    ManualClock clock;
    clock.now = 1000;
    RefusedHandleLog::setClock(clock.clock());
    LogCapture log;
    for (int i = 0; i < 5000; ++i) {
        clock.now = 1000 + i / 100; // 50 seconds
        RefusedHandleLog::note("Session Manager", static_cast<uint64_t>(i));
    }
    EXPECT_EQ(linesWith(log.text(), "Refused handle"), 1) << log.text();
    EXPECT_EQ(linesWith(log.text(), "more in the minute"), 0);

    clock.now = 1061; // the next minute's first refusal brings the count
    RefusedHandleLog::note("Run Job Factory", 7);
    EXPECT_EQ(linesWith(log.text(), "Refused handles: 4999 more in the minute (last refused by Session Manager)"), 1)
        << log.text();
    EXPECT_EQ(linesWith(log.text(), "Refused handle 0x0000000000000007 (Run Job Factory)"), 1) << log.text();

    RefusedHandleLog::note("Run Job Factory", 8);
    RefusedHandleLog::flush();
    EXPECT_EQ(linesWith(log.text(), "Refused handles: 1 more in the minute"), 1) << log.text();
    RefusedHandleLog::setClock(nullptr);
}

} // namespace
