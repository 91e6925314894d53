// The runner pool of a job run, driven as the run thread drives it, with item
// functions of the test: how many items run at once, when the wait returns,
// the retry path, and items that end by an exception or a cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/run/runner/Runner.h"
#include "app/korvessa2_0/run/runner/RunnerImp.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"

namespace {

std::vector<WorkItem> makeItems(int count)
{
    std::vector<WorkItem> items;
    for (int i = 1; i <= count; ++i) {
        WorkItem item{QVComparePair()};
        item.setRunId(RunID(7, 1, static_cast<uint32_t>(i)));
        items.push_back(item);
    }
    return items;
}

// Submits as the run thread does: all submitted just before the last item,
// then the retries, then the wait.
void runAll(const Runner& runner, const std::vector<WorkItem>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        if (i + 1 == items.size())
            runner.setAllSubmitted();
        runner.submit(items[i]);
    }
    runner.submitRetries();
    runner.wait();
}

// Waits, bounded, until the predicate holds.
template <class Predicate> bool eventually(Predicate predicate)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(Runner, SixItemsOnTwoThreadsRunAtMostTwoAtOnceAndTheWaitEndsAfterTheSixth)
{
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    Runner runner(2, 6, RWThreadAttribute(), [&](RunnerImp::runType type, WorkItem&) {
        EXPECT_EQ(type, RunnerImp::runCompare);
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) { }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        ++done;
    });
    runAll(runner, makeItems(6));
    EXPECT_EQ(done.load(), 6);
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(runner.getItemsRemaining(), 0);
}

TEST(Runner, TheRunTypeComesFromTheOptions)
{
    struct Case {
        const char* reviewOOS;
        const char* generateXML;
        RunnerImp::runType type;
        const char* name;
    } cases[] = {{"false", "false", RunnerImp::runCompare, "doCompare"},
                 {"true", "false", RunnerImp::runReviewOOS, "doReviewOOS"},
                 {"true", "true", RunnerImp::runGenerateOOSXML, "doGenerateOOSXML"},
                 {"false", "true", RunnerImp::runGenerateOOSXML, "doGenerateOOSXML"}};
    for (const Case& c : cases) {
        RunOptions options;
        options.setOption(RunOptions::ReviewOOS, c.reviewOOS);
        options.setOption(RunOptions::GenerateOOSXML, c.generateXML);
        EXPECT_EQ(RunnerImp::runTypeOf(options), c.type) << c.name;
        EXPECT_STREQ(RunnerImp::operationName(c.type), c.name);
    }
}

// One thread; item 1 asks for a retry on its first turn, while the test (the
// run thread) has not submitted items 2 and 3 yet.
TEST(Runner, AnItemRetriedWhileSubmittingWaitsBehindTheRestAndRunsAgainOnce)
{
    LogCapture log;
    std::vector<WorkItem> items = makeItems(3);
    std::mutex orderLock;
    std::vector<uint32_t> order;
    std::atomic<int> turns{0};
    Runner runner(1, 3, RWThreadAttribute(), [&](RunnerImp::runType, WorkItem& item) {
        const uint32_t pair = item.getRunId().getComparePairNum();
        {
            std::lock_guard<std::mutex> guard(orderLock);
            order.push_back(pair);
            item.setRetrying(pair == 1 && std::count(order.begin(), order.end(), 1u) == 1);
        }
        ++turns;
    });
    runner.submit(items[0]);
    ASSERT_TRUE(eventually([&] { return log.contains("Resubmitting (runid=(7, 1, 1)) to retry queue."); }));
    runner.submit(items[1]);
    runner.setAllSubmitted();
    runner.submit(items[2]);
    runner.submitRetries();
    runner.submitRetries(); // a second hand-over submits nothing
    runner.wait();
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 1}));
    EXPECT_EQ(turns.load(), 4);
    EXPECT_EQ(log.count("RunnerImp::submitRetries() Resubmitting (runid=(7, 1, 1)) from retry queue"), 1u);
}

TEST(Runner, AnItemRetriedAfterAllWereSubmittedGoesStraightBackToThePool)
{
    LogCapture log;
    std::atomic<int> turns{0};
    Runner runner(1, 1, RWThreadAttribute(),
                  [&](RunnerImp::runType, WorkItem& item) { item.setRetrying(++turns < 3); });
    runAll(runner, makeItems(1));
    EXPECT_EQ(turns.load(), 3);
    EXPECT_EQ(log.count("RunnerImp::doRetry() Resubmitting (runid=(7, 1, 1)) directly"), 2u);
    EXPECT_FALSE(log.contains("retry queue"));
}

// Items that end by an exception, by a cancellation of their own runnable or
// by one sent from another thread end only their turn: on one pool thread the
// later items still run, every item counts, and the wait returns.
TEST(Runner, ItemsEndedByAnExceptionOrACancellationStillCount)
{
    std::vector<WorkItem> items = makeItems(5);
    std::atomic<bool> held{false};
    RWRunnable heldRunnable;
    std::mutex heldLock;
    std::atomic<int> lastRan{0};
    Runner runner(1, 5, RWThreadAttribute(), [&](RunnerImp::runType, WorkItem& item) {
        item.setRetrying(true); // ignored: these turns do not end normally
        switch (item.getRunId().getComparePairNum()) {
        case 1:
            throw std::runtime_error("standard");
        case 2:
            throw KorvessaException("Test", "korvessa");
        case 3:
            rwRunnable().requestCancellation();
            rwServiceCancellation();
            break;
        case 4: {
            {
                std::lock_guard<std::mutex> guard(heldLock);
                heldRunnable = rwRunnable();
            }
            held = true;
            for (;;) {
                rwServiceCancellation();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        default:
            item.setRetrying(false);
            lastRan = 5;
        }
    });
    for (const WorkItem& item : items)
        runner.submit(item);
    runner.setAllSubmitted();
    ASSERT_TRUE(eventually([&] { return held.load(); }));
    RWRunnable target;
    {
        std::lock_guard<std::mutex> guard(heldLock);
        target = heldRunnable;
    }
    EXPECT_EQ(target.requestCancellation(60000), RW_THR_ACKNOWLEDGED);
    runner.submitRetries();
    runner.wait();
    EXPECT_EQ(lastRan.load(), 5);
    EXPECT_EQ(runner.getItemsRemaining(), 0);
    EXPECT_EQ(target.getCompletionState(), RW_THR_CANCELED);
}

// A runner body whose pool the test can ask to cancel its running tasks, as
// a server pool's cancellation does.
class PoolCancellingRunner : public RunnerMultipleImp {
public:
    using RunnerMultipleImp::RunnerMultipleImp;

    void cancelRunningTasks() { pool_.requestCancellation(); }
};

// A cancellation aimed at the pool task (the runnable outside the item's
// turn) arrives while the turn runs and is taken at the turn's next
// cancellation point, at the end of a pair. The item still counts, the pool
// thread runs the next item, and the wait returns.
TEST(Runner, ACancellationOfThePoolTaskTakenInsideTheTurnStillCountsTheItem)
{
    std::vector<WorkItem> items = makeItems(2);
    std::atomic<bool> inTurn{false};
    std::atomic<int> secondRan{0};
    PoolCancellingRunner runner(1, 2, RWThreadAttribute(), [&](RunnerImp::runType, WorkItem& item) {
        if (item.getRunId().getComparePairNum() == 2) {
            ++secondRan;
            return;
        }
        inTurn = true;
        while (!rwCancellationPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rwServiceCancellation();
    });
    runner.submit(items[0]);
    ASSERT_TRUE(eventually([&] { return inTurn.load(); }));
    runner.cancelRunningTasks();
    runner.setAllSubmitted();
    runner.submit(items[1]);
    runner.submitRetries();
    // Bounded here, so that a lost count fails the test instead of hanging it.
    ASSERT_TRUE(eventually([&] { return runner.getItemsRemaining() == 0; }));
    runner.wait();
    EXPECT_EQ(secondRan.load(), 1);
}

} // namespace
