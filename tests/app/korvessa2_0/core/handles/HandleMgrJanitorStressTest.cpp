#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "TestObj.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitor.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

// Addresses of the objects that exist, so a test can tell a live object from
// a deleted one without touching it.
class LiveSet {
public:
    void add(const void* p)
    {
        std::lock_guard<std::mutex> guard(lock_);
        live_.insert(p);
    }
    void erase(const void* p)
    {
        std::lock_guard<std::mutex> guard(lock_);
        live_.erase(p);
    }
    bool contains(const void* p)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return live_.count(p) != 0;
    }

private:
    std::mutex lock_;
    std::set<const void*> live_;
};

class LiveObj : public HandleObj {
public:
    explicit LiveObj(LiveSet& live) : live_(live) { live_.add(this); }
    ~LiveObj() override { live_.erase(this); }
    void dump() override { }

private:
    LiveSet& live_;
};

// Runs expiry passes on its own thread, the clock one second on before each,
// until it goes out of scope.
class ExpiryThread {
public:
    ExpiryThread(HandleMgrJanitor& janitor, ManualClock& clock)
        : thread_([this, &janitor, &clock] {
              while (!done_.load()) {
                  ++clock.now;
                  janitor.janitor();
                  ++passes_;
              }
          })
    { }
    ~ExpiryThread()
    {
        done_ = true;
        thread_.join();
    }
    int passes() const { return passes_.load(); }
    // Returns once a whole pass has run after the call began.
    void waitForAWholePass() const
    {
        // The pass after the one that may be under way began after this call.
        const int target = passes_.load() + 2;
        while (passes_.load() < target)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<int> passes_{0};
    std::thread thread_;
};

// Sends the program-wide logger's lines to nowhere while it lives.
class NullLog {
public:
    NullLog() : sink_("/dev/null", Logger::ToFile), previous_(logger) { logger = &sink_; }
    ~NullLog() { logger = previous_; }

private:
    Logger sink_;
    Logger* previous_;
};

TEST(HandleMgrJanitorStress, KeepNeverHandsOutAnObjectThatExpiryDeletes)
{
    NullLog quiet;
    LiveSet live;
    ManualClock clock;
    // Time-out 0 and a clock that moves on before every pass: whatever is idle
    // at a pass goes. Verbose lines widen the gap between a pass's decision to
    // delete and the deletion, where a keep must not hand the object out.
    HandleMgrJanitor janitor("Stress", 0, 64, true, clock.clock());
    std::vector<uint64_t> handles;
    for (int i = 0; i < 16; ++i) {
        handles.push_back(janitor.insert(new LiveObj(live)));
        janitor.unkeep(handles.back());
    }
    int keeps = 0;
    int expired = 0;
    {
        ExpiryThread expiry(janitor, clock);
        for (int i = 0; i < 30000; ++i) {
            uint64_t& handle = handles[i % handles.size()];
            HandleObj* obj = nullptr;
            try {
                obj = janitor.keep(handle);
            } catch (const HandleMgrJanitorBadHandle&) {
                ++expired;
                handle = janitor.insert(new LiveObj(live));
                janitor.unkeep(handle);
                continue;
            }
            ++keeps;
            ASSERT_TRUE(live.contains(obj)) << "keep returned a deleted object";
            std::this_thread::yield();
            ASSERT_TRUE(live.contains(obj)) << "a kept object was deleted";
            janitor.unkeep(handle);
        }
        // Whatever the threads' timing was above, both outcomes happen once more
        // while expiry runs: a kept object is always handed out again, and an
        // idle one is gone after a whole pass.
        const uint64_t handle = janitor.insert(new LiveObj(live));
        HandleObj* obj = janitor.keep(handle);
        ++keeps;
        expiry.waitForAWholePass();
        ASSERT_TRUE(live.contains(obj)) << "a kept object was deleted";
        janitor.unkeep(handle);
        janitor.unkeep(handle);
        expiry.waitForAWholePass();
        try {
            janitor.keep(handle);
            ADD_FAILURE() << "an idle object outlived a whole expiry pass";
            janitor.unkeep(handle);
        } catch (const HandleMgrJanitorBadHandle&) {
            ++expired;
        }
        EXPECT_FALSE(live.contains(obj));
        EXPECT_GT(expiry.passes(), 0);
    }
    EXPECT_GT(keeps, 0);
    EXPECT_GT(expired, 0);
}

} // namespace
