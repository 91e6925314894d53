// Thread-local slots, the slot registry, the library's thread, mutex and event.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvstd/MultiThreading.h"

using namespace qvs::qvlib::MultiThreading;

namespace {

// Messages raised while a Listen is alive, stored as number and text; collect drops number 0, so
// only numbered events are counted.
std::vector<std::pair<int, std::string>> g_events;
void collect(int number, int, const char* text)
{
    if (number != 0)
        g_events.emplace_back(number, text);
}

// For the life of one test, routes library events into g_events, then restores eventCallback and
// continueAfterCallback so later tests see the defaults again.
class Listen {
public:
    Listen()
    {
        g_events.clear();
        qvGetEventCallback()->eventCallback = collect;
        qvGetEventCallback()->continueAfterCallback = 0;
    }
    ~Listen()
    {
        qvGetEventCallback()->eventCallback = nullptr;
        qvGetEventCallback()->continueAfterCallback = 1;
    }
};

// Values passed to the slot destructor callback, in call order; each test that reads it clears it
// first because every test shares it.
std::vector<void*> g_destroyed;
void destroyed(void* value)
{
    g_destroyed.push_back(value);
}

TEST(ThreadLocal, EachThreadHasItsOwnValue)
{
    _ThreadLocalStorage slot;
    int mine = 1, theirs = 2;
    slot.Set(&mine);
    void* seen = &mine;
    // The new thread starts with an empty slot although this thread set one, and its own Set must
    // not change what this thread reads back.
    std::thread other([&] {
        seen = slot.Get();
        slot.Set(&theirs);
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(slot.Get(), &mine);
}

TEST(ThreadLocal, DestructorsRunOnceForSlotsThatHoldValues)
{
    g_destroyed.clear();
    _ThreadLocalStorage withCallback(destroyed);
    _ThreadLocalStorage emptyWithCallback(destroyed);
    _ThreadLocalStorage withoutCallback;
    int a = 0, c = 0;
    withCallback.Set(&a);
    withoutCallback.Set(&c);
    // Only withCallback holds a value and has a callback, so exactly one call is expected, and
    // that call also empties the slot; emptyWithCallback holds nothing and is skipped.
    runThreadLocalDestructors();
    ASSERT_EQ(g_destroyed.size(), 1u);
    EXPECT_EQ(g_destroyed[0], &a);
    EXPECT_EQ(withCallback.Get(), nullptr);
    EXPECT_EQ(withoutCallback.Get(), &c); // never entered in the registry
    // A second run finds the slot already empty, so the count stays at one.
    runThreadLocalDestructors();
    EXPECT_EQ(g_destroyed.size(), 1u);
}

TEST(ThreadLocal, ValueOfAnEndedThreadIsDestroyed)
{
    g_destroyed.clear();
    _ThreadLocalStorage slot(destroyed);
    int value = 0;
    // No explicit destructor run is made here: the callback fires when the thread ends.
    std::thread([&] { slot.Set(&value); }).join();
    ASSERT_EQ(g_destroyed.size(), 1u);
    EXPECT_EQ(g_destroyed[0], &value);
}

int32_t g_result = 7;
int32_t threadFunction(int32_t user)
{
    return g_result + user;
}

TEST(LibraryThread, RunsOnTheCallerAndReportsMisuse)
{
    Listen listen;
    Thread thread(threadFunction);
    // Waiting before Start returns NotStarted and raises event 1112.
    EXPECT_EQ(static_cast<uint32_t>(thread.WaitForExit()), Thread::NotStarted);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].first, 1112);
    // Start runs threadFunction on the calling thread and returns its value, 7 + 0; GetCurrent
    // then names this Thread.
    EXPECT_EQ(thread.Start(0), 7);
    EXPECT_EQ(Thread::GetCurrent(), &thread);
    EXPECT_EQ(g_events.size(), 1u);
    g_result = 8;
    EXPECT_EQ(thread.Start(1), 9); // a second start is reported and runs again
    EXPECT_EQ(g_events.size(), 2u);
    // WaitForExit after the runs returns the last result, 8 + 1 = 9, and the id stays 0 because no
    // separate thread was made.
    EXPECT_EQ(thread.WaitForExit(), 9);
    EXPECT_EQ(thread.GetId(), 0u);
}

TEST(LibraryThread, WarningMapsItsCode)
{
    Listen listen;
    // The code passed in is mapped before it is printed: warning 16 appears as 170 under event
    // 543, and error 36 as 1131 under event 542.
    Thread::IssueWarning(16);
    Thread::IssueError(36);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].first, 543);
    EXPECT_EQ(g_events[0].second.find("Thread warning 170:"), 0u) << g_events[0].second;
    EXPECT_EQ(g_events[1].first, 542);
    EXPECT_EQ(g_events[1].second.find("Thread error 1131:"), 0u) << g_events[1].second;
}

TEST(LibraryMutex, Excludes)
{
    Mutex mutex;
    mutex.Lock();
    bool got = true;
    // TryLock from another thread must fail while this thread holds the mutex.
    std::thread([&] { got = mutex.TryLock(); }).join();
    EXPECT_FALSE(got);
    mutex.Unlock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    Mutex recursive(true);
    recursive.Lock();
    // A recursive mutex lets its owner lock again, and each lock needs its own Unlock.
    EXPECT_TRUE(recursive.TryLock());
    recursive.Unlock();
    recursive.Unlock();
}

TEST(LibraryEvent, AutoResetAndAWaitThatCouldNeverEnd)
{
    Listen listen;
    Event autoReset(1);
    autoReset.Set();
    EXPECT_TRUE(autoReset.Wait(false));
    EXPECT_FALSE(autoReset.IsSet());
    // The first Wait cleared the auto-reset event, so a Wait(false) on it raises event 542 and
    // returns false.
    EXPECT_FALSE(autoReset.Wait(false));
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].first, 542);
    // Wait(true) on the same unset event also returns false but raises nothing.
    EXPECT_FALSE(autoReset.Wait(true));
    EXPECT_EQ(g_events.size(), 1u);
    Event manual(0);
    manual.Set();
    // A manual event stays set after a successful Wait until Reset.
    EXPECT_TRUE(manual.Wait(false));
    EXPECT_TRUE(manual.IsSet());
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
}

} // namespace
