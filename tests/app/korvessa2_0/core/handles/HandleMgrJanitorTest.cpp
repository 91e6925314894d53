#include "app/korvessa2_0/core/handles/HandleMgrJanitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/core/handles/RefusedHandleLog.h"
#include "TestObj.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"

namespace {

constexpr int64_t kT = 1700000000;

std::string hex16(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

class JanitorTest : public ::testing::Test {
protected:
    JanitorTest() { clock.now = kT; }

    HandleMgrJanitor make(int32_t timeout = 900, int32_t size = 10, bool verbose = false, const char* name = "Test")
    {
        return HandleMgrJanitor(name, timeout, size, verbose, clock.clock());
    }
    uint64_t add(HandleMgrJanitor& janitor, int id) { return janitor.insert(new TestObj(id, &deletions, &dumps)); }
    // Runs an expiry pass at the given second.
    void passAt(HandleMgrJanitor& janitor, int64_t second)
    {
        clock.now = second;
        janitor.janitor();
    }

    ManualClock clock;
    std::atomic<int> deletions{0};
    std::vector<int> dumps;
};

TEST_F(JanitorTest, AnIdleObjectExpiresOnlyWhenIdleLongerThanTheTimeout)
{
    HandleMgrJanitor janitor = make(900);
    const uint64_t handle = add(janitor, 1);
    clock.now = kT + 10;
    janitor.unkeep(handle); // idle from T+10
    passAt(janitor, kT + 10 + 900);
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_NE(janitor.keep(handle), nullptr);
    clock.now = kT + 20;
    janitor.unkeep(handle); // idle again from T+20
    passAt(janitor, kT + 20 + 900);
    EXPECT_EQ(deletions.load(), 0);
    passAt(janitor, kT + 20 + 901);
    EXPECT_EQ(deletions.load(), 1);

    LogCapture log;
    RefusedHandleLog::setClock(nullptr); // a new minute: the first refusal is logged
    try {
        janitor.keep(handle);
        FAIL() << "an expired handle resolved";
    } catch (const HandleMgrJanitorBadHandle& e) {
        EXPECT_STREQ(e.getName(), "HandleMgrJanitorBadHandle");
        EXPECT_EQ(std::string(e.getMessage()), "No such handle: " + hex16(handle));
    }
    // Logged although the janitor is not verbose, as a counted refusal.
    EXPECT_TRUE(log.contains("Refused handle " + hex16(handle) + " (Test)")) << log.text();
}

TEST_F(JanitorTest, KeptObjectsNeverExpire)
{
    HandleMgrJanitor janitor = make(1);
    const uint64_t inserted = add(janitor, 1); // kept from insertion
    const uint64_t rekept = add(janitor, 2);
    janitor.unkeep(rekept);
    janitor.keep(rekept);
    passAt(janitor, kT + 1000000);
    EXPECT_EQ(deletions.load(), 0);
    EXPECT_NE(janitor.keep(inserted), nullptr);
    EXPECT_NE(janitor.keep(rekept), nullptr);
}

TEST_F(JanitorTest, TwoKeepsAndOneUnkeepLeaveTheObjectIdle)
{
    HandleMgrJanitor janitor = make(5);
    const uint64_t handle = add(janitor, 1);
    janitor.keep(handle);
    janitor.keep(handle);
    janitor.unkeep(handle);
    passAt(janitor, kT + 6);
    EXPECT_EQ(deletions.load(), 1);
}

TEST_F(JanitorTest, UnkeepOfAnUnknownHandleDoesNothing)
{
    HandleMgrJanitor janitor = make(5);
    const uint64_t handle = add(janitor, 1);
    janitor.unkeep(kNoHandle);
    janitor.unkeep(handle + 1);
    janitor.unkeep(makeHandle(12345, 1));
    passAt(janitor, kT + 100);
    EXPECT_EQ(deletions.load(), 0); // still kept
}

TEST_F(JanitorTest, RemoveDeletesAnIdleObjectAndForgetsItsHandle)
{
    HandleMgrJanitor janitor = make(5);
    const uint64_t handle = add(janitor, 1);
    janitor.unkeep(handle);
    janitor.remove(handle);
    EXPECT_EQ(deletions.load(), 1);
    passAt(janitor, kT + 100);
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_THROW(janitor.keep(handle), HandleMgrJanitorBadHandle);
    janitor.dump();
    EXPECT_TRUE(dumps.empty());
    // The slot is free again.
    const uint64_t next = add(janitor, 2);
    EXPECT_EQ(handleSlot(next), handleSlot(handle));
}

TEST_F(JanitorTest, AFullTableThrowsAndLeavesTheSetsAlone)
{
    LogCapture log;
    HandleMgrJanitor janitor = make(5, 2, false, nullptr);
    const uint64_t a = add(janitor, 1);
    const uint64_t b = add(janitor, 2);
    janitor.unkeep(b);
    TestObj spare(3);
    try {
        janitor.insert(&spare);
        FAIL();
    } catch (const HandleMgrNoMoreHandles& e) {
        EXPECT_STREQ(e.getMessage(), "No free un-named handles: ");
    }
    janitor.dump();
    EXPECT_EQ(dumps, (std::vector<int>{1, 2})); // kept, then idle
    EXPECT_NE(janitor.keep(a), nullptr);
}

TEST_F(JanitorTest, DumpGoesThroughKeptThenIdle)
{
    HandleMgrJanitor janitor = make(5);
    std::vector<uint64_t> handles;
    for (int id = 1; id <= 4; ++id)
        handles.push_back(add(janitor, id));
    janitor.unkeep(handles[0]);
    janitor.unkeep(handles[2]);
    janitor.dump();
    // Kept first, then idle; within each set the (random) handle order.
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(std::set<int>(dumps.begin(), dumps.begin() + 2), (std::set<int>{2, 4}));
    EXPECT_EQ(std::set<int>(dumps.begin() + 2, dumps.end()), (std::set<int>{1, 3}));
}

TEST_F(JanitorTest, ACopyIsANewEmptyJanitorWithTheSameSettings)
{
    HandleMgrJanitor janitor = make(5, 1);
    const uint64_t handle = add(janitor, 1);
    HandleMgrJanitor copy(janitor);
    EXPECT_THROW(copy.keep(handle), HandleMgrJanitorBadHandle);
    const uint64_t own = add(copy, 2);
    TestObj spare(3);
    try {
        copy.insert(&spare); // one slot, like the original
        FAIL();
    } catch (const HandleMgrNoMoreHandles& e) {
        EXPECT_STREQ(e.getMessage(), "No free Test handles: ");
    }
    copy.unkeep(own);
    passAt(copy, clock.now + 6); // same time-out
    EXPECT_EQ(deletions.load(), 1);
    EXPECT_NE(janitor.keep(handle), nullptr);
}

TEST_F(JanitorTest, RemoveOwnedByTakesTheOwnersObjectsKeptOrIdleAndNoOthers)
{
    HandleMgrJanitor janitor = make(5);
    const uint64_t keptOwned = add(janitor, 1);
    const uint64_t idleOwned = add(janitor, 2);
    const uint64_t otherOwner = add(janitor, 3);
    const uint64_t unowned = add(janitor, 4);
    janitor.keep(keptOwned)->setOwner(70);
    janitor.keep(idleOwned)->setOwner(70);
    janitor.keep(otherOwner)->setOwner(71);
    janitor.unkeep(idleOwned);
    janitor.unkeep(unowned);
    // A call holding a copy of an owned object finishes with it.
    TestObj held = *static_cast<TestObj*>(janitor.keep(keptOwned));

    EXPECT_EQ(janitor.removeOwnedBy(0), 0u);
    EXPECT_EQ(janitor.removeOwnedBy(kNoHandle), 0u);
    EXPECT_EQ(janitor.removeOwnedBy(70), 2u);
    EXPECT_EQ(deletions.load(), 2);
    EXPECT_EQ(held.id(), 1);
    EXPECT_THROW(janitor.keep(keptOwned), HandleMgrJanitorBadHandle);
    EXPECT_THROW(janitor.keep(idleOwned), HandleMgrJanitorBadHandle);
    EXPECT_FALSE(janitor.unkeep(keptOwned));
    EXPECT_EQ(janitor.removeOwnedBy(70), 0u);
    EXPECT_NE(janitor.keep(otherOwner), nullptr);
    EXPECT_TRUE(janitor.unkeep(otherOwner));
    // The handles left both sets: an expiry pass deletes only what is left.
    EXPECT_EQ(janitor.janitor(), std::vector<uint64_t>{});
    clock.now = kT + 100;
    std::vector<uint64_t> expired = janitor.janitor();
    std::sort(expired.begin(), expired.end());
    std::vector<uint64_t> left = {otherOwner, unowned};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(expired, left);
    EXPECT_EQ(deletions.load(), 4);
}

// A handle object whose deletion runs a hook on the deleting thread.
class HookedObj : public HandleObj {
public:
    explicit HookedObj(std::function<void()> onDelete) : onDelete_(std::move(onDelete)) { }
    ~HookedObj() override { onDelete_(); }
    void dump() override { }

private:
    std::function<void()> onDelete_;
};

TEST_F(JanitorTest, ObjectsAreDeletedWithNoLockOfTheTableHeld)
{
    struct Case {
        const char* name;
        std::function<void(HandleMgrJanitor&, uint64_t)> end;
    };
    const Case cases[] = {
        {"remove", [](HandleMgrJanitor& janitor, uint64_t handle) { janitor.remove(handle); }},
        {"removeOwnedBy", [](HandleMgrJanitor& janitor, uint64_t) { janitor.removeOwnedBy(70); }},
        {"expiry",
         [this](HandleMgrJanitor& janitor, uint64_t handle) {
             clock.now = kT;
             janitor.unkeep(handle);
             passAt(janitor, kT + 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandleMgrJanitor janitor = make(5);
        const uint64_t other = add(janitor, 1);
        // The deletion waits for another call on the table to be served, as a
        // metadata session's deletion waits for its agents to hang up. The
        // bound only keeps a lock held across the deletion from hanging the
        // test: the call then waits for the deletion to end.
        std::promise<void> served;
        std::thread call;
        bool servedDuringDeletion = false;
        const uint64_t slow = janitor.insert(new HookedObj([&] {
            std::future<void> done = served.get_future();
            call = std::thread([&] {
                janitor.keep(other);
                janitor.unkeep(other);
                served.set_value();
            });
            servedDuringDeletion = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        }));
        janitor.keep(slow)->setOwner(70);
        c.end(janitor, slow);
        ASSERT_TRUE(call.joinable());
        call.join();
        EXPECT_TRUE(servedDuringDeletion);
    }
}

TEST_F(JanitorTest, TheTableGoesWithTheJanitor)
{
    {
        HandleMgrJanitor janitor = make();
        add(janitor, 1);
        janitor.unkeep(add(janitor, 2));
    }
    EXPECT_EQ(deletions.load(), 2);
}

TEST_F(JanitorTest, VerboseJanitorLogsEntryAndExitOfEveryOperation)
{
    LogCapture log;
    uint64_t handle;
    {
        HandleMgrJanitor janitor = make(5, 10, true, "Verbose");
        handle = add(janitor, 1);
        janitor.keep(handle);
        janitor.unkeep(handle);
        passAt(janitor, kT + 6);
        add(janitor, 2);
        janitor.unkeep(add(janitor, 3));
    }
    const std::string h = hex16(handle);
    const char* expected[] = {
        ") entered. handles.size=10, kept.size=0",
        ") exit. handles.size=10, kept.size=1, handle=",
        "HandleMgrJanitor(Verbose)::keep(",
        ") entered.",
        "HandleMgrJanitor(Verbose)::unkeep(",
        ") exit. handles.size=10, kept.size=0",
        "HandleMgrJanitor(Verbose)::janitor() deleting idle, about to acquire mutex",
        "HandleMgrJanitor(Verbose)::janitor() deleting idle, released mutex",
        "Janitor(Verbose).kept.size() = 1",
        "Janitor(Verbose).idle.size() = 1",
    };
    for (const char* line : expected)
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
    EXPECT_TRUE(log.contains("HandleMgrJanitor(Verbose)::insert(0x")) << log.text();
    EXPECT_TRUE(log.contains("HandleMgrJanitor(Verbose)::keep(" + h + ") exit. handles.size=10, kept.size=1, obj=0x"));
    EXPECT_TRUE(log.contains("HandleMgrJanitor(Verbose)::janitor() deleting handle, handle=(" + h + ")"));
}

TEST_F(JanitorTest, AQuietJanitorLogsNothingOnItsGoodPaths)
{
    LogCapture log;
    {
        HandleMgrJanitor janitor = make(5);
        const uint64_t handle = add(janitor, 1);
        janitor.keep(handle);
        janitor.unkeep(handle);
        passAt(janitor, kT + 6);
    }
    EXPECT_EQ(log.text(), "");
}

} // namespace
