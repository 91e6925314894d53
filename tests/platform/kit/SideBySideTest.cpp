// rwSideBySide: both pieces of work run at once, and the helper thread is
// told to cancel whenever the caller has no more use for it (its own
// cancellation, a failed or throwing `here`), so the caller never waits
// long for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWSideBySide.h"
#include "platform/kit/RWThreadFunction.h"
#include "platform/kit/RWxmsg.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits until flag is set or 10 s have passed.
bool waitFor(const std::atomic<bool>& flag)
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!flag.load() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

// A helper that waits, as an agent wait does, until its thread is asked to
// cancel (or 10 s pass); tells whether it was asked.
struct PatientHelper {
    std::atomic<bool> started{false};
    std::atomic<bool> asked{false};
    std::atomic<bool> ended{false};

    void operator()()
    {
        started = true;
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (!rwCancellationPending() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        asked = rwCancellationPending();
        ended = true;
    }
};

TEST(RWSideBySide, BothRunAtOnceAndTheAnswerIsHeres)
{
    for (const bool answer : {true, false}) {
        std::atomic<bool> hereSeesThere{false};
        std::atomic<bool> thereRan{false};
        std::thread::id thereThread;
        const bool result = rwSideBySide(
            [&] {
                // Only a helper running at the same time sets this.
                hereSeesThere = waitFor(thereRan);
                return answer;
            },
            [&] {
                thereThread = std::this_thread::get_id();
                thereRan = true;
            });
        EXPECT_EQ(answer, result);
        EXPECT_TRUE(hereSeesThere);
        EXPECT_NE(std::this_thread::get_id(), thereThread);
    }
}

// When `here` fails or throws, the helper is asked to cancel and has ended
// before the call returns or the exception passes on; when it succeeds the
// helper is left to finish its work.
TEST(RWSideBySide, AFailingOrThrowingHereCancelsTheHelper)
{
    enum Outcome { Succeeds, Fails, Throws, Cancelled };
    for (const Outcome outcome : {Succeeds, Fails, Throws, Cancelled}) {
        SCOPED_TRACE(int(outcome));
        PatientHelper helper;
        bool threw = false;
        const Clock::time_point start = Clock::now();
        try {
            rwSideBySide(
                [&] {
                    EXPECT_TRUE(waitFor(helper.started));
                    if (outcome == Throws)
                        throw std::runtime_error("here failed");
                    if (outcome == Cancelled)
                        throw RWCancellation();
                    return outcome == Succeeds;
                },
                [&] {
                    if (outcome != Succeeds)
                        return helper();
                    helper.started = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    helper.asked = rwCancellationPending();
                    helper.ended = true;
                });
        } catch (const std::runtime_error&) {
            threw = true;
        } catch (const RWCancellation&) {
            threw = true;
        }
        EXPECT_EQ(outcome == Throws || outcome == Cancelled, threw);
        EXPECT_TRUE(helper.ended);
        EXPECT_EQ(outcome != Succeeds, helper.asked);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    }
}

// A cancellation of the calling thread while it waits for the helper
// reaches the helper and stays pending for the caller's next cancellation
// point.
TEST(RWSideBySide, TheCallersCancellationReachesTheHelperAndStaysPending)
{
    PatientHelper helper;
    std::atomic<bool> returned{false};
    bool pendingAfter = false;
    bool answer = false;
    RWThreadFunction caller = RWThreadFunction::make([&] {
        answer = rwSideBySide([] { return true; }, [&] { helper(); });
        returned = true;
        pendingAfter = rwCancellationPending();
        rwServiceCancellation();
    });
    caller.start();
    ASSERT_TRUE(waitFor(helper.started));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    const Clock::time_point asked = Clock::now();
    caller.requestCancellation();
    caller.join();
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    EXPECT_TRUE(answer);
    EXPECT_TRUE(helper.asked);
    EXPECT_TRUE(pendingAfter);
    EXPECT_EQ(RW_THR_CANCELED, caller.getCompletionState());
}

// What `there` lets out is thrown on the calling thread; its own
// cancellation is not, and an exception of `here` comes first.
TEST(RWSideBySide, ThereExceptionsReachTheCallerAfterHeres)
{
    EXPECT_THROW(rwSideBySide([] { return true; }, [] { throw RWxmsg("there failed"); }), RWxmsg);
    EXPECT_THROW(rwSideBySide([]() -> bool { throw std::runtime_error("here"); }, [] { throw RWxmsg("there"); }),
                 std::runtime_error);
    EXPECT_TRUE(rwSideBySide([] { return true; }, [] { throw RWCancellation(); }));
}

} // namespace
