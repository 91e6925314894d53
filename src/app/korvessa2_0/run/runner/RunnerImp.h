#pragma once
// Body of a Runner: the pool of one job run, the count of items still to
// finish and the queue of items set aside to retry a sort-memory reservation.
//
// Locks: `lock_` orders the items-remaining count, the all-submitted flag and
// the finished condition, so the last item's signal cannot fall between the
// waiter's test and its wait; `retryLock_` orders the retry queue and its
// handed-over flag. No code holds the retry lock while it takes `lock_`.
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWServerPool.h"
#include "platform/kit/RWThreadAttribute.h"

class RunnerImp : public RWBodyBase {
public:
    // What one turn of a work item does, from the run's options.
    enum runType { runCompare = 0, runReviewOOS = 1, runGenerateOOSXML = 2 };
    // The function that runs one turn of a work item on a pool thread (the
    // run's dispatch passes executeWorkItem). It may throw, and a
    // cancellation may end it: either ends only that turn.
    using ItemFunction = std::function<void(runType, WorkItem&)>;

    // "doCompare", "doReviewOOS" or "doGenerateOOSXML".
    static const char* operationName(runType type);
    // 2 when the options ask for out-of-sync XML only, else 1 for a review of
    // the previous run's out-of-sync rows, else 0.
    static runType runTypeOf(const RunOptions& options);

    // Starts a pool of `threads` threads (at least 1) made with `attribute`,
    // expecting `items` work items.
    RunnerImp(int32_t threads, int32_t items, const RWThreadAttribute& attribute, ItemFunction function);
    // Stops the pool and waits for its threads.
    ~RunnerImp() override;

    // Queues the item on the pool; a pool thread runs execute with it.
    void submit(const WorkItem& item);
    // One turn of the item on the calling pool thread: the item function runs
    // inside a runnable of its own (the one a cancellation of the item
    // reaches); then the item is counted as finished unless it asked for a
    // retry. It counts as well when a cancellation of the pool task or the
    // pool thread, taken inside the turn, leaves this call.
    void execute(const WorkItem& item);
    // Marks the last item as on its way; the run thread calls it just before
    // it submits that item.
    void setAllSubmitted();
    // Gives an item that asked for a retry another turn: behind every item not
    // yet submitted while the run thread still submits, straight to the pool
    // afterwards.
    void doRetry(const WorkItem& item);
    // Hands the items set aside to the pool, first in first out; later calls
    // do nothing.
    void submitRetries();

    int32_t getItemsRemaining() const;

protected:
    RWServerPool pool_;
    mutable RWMutexLock lock_;
    RWCondition finished_{lock_};
    int32_t itemsRemaining_;
    bool allSubmitted_ = false;

private:
    // Counts the item of one execute call as finished when the call ends, by
    // return or by exception, unless the item was handed to a retry.
    class FinishedCount {
    public:
        FinishedCount(RunnerImp& runner, bool trace, const std::string& runId)
            : runner_(runner), trace_(trace), runId_(runId)
        { }
        ~FinishedCount();
        FinishedCount(const FinishedCount&) = delete;
        FinishedCount& operator=(const FinishedCount&) = delete;

        void handedOver() { counted_ = true; }

    private:
        RunnerImp& runner_;
        const bool trace_;
        const std::string& runId_;
        bool counted_ = false;
    };

    // One item less to go; the last one wakes the waiter.
    void countFinished(bool trace, const std::string& runId);

    RWMutexLock retryLock_;
    std::list<WorkItem> retryQueue_;
    bool retriesHandedOver_ = false;

    const ItemFunction function_;
};

// The runner body of job runs: its wait lasts until every item finished.
class RunnerMultipleImp : public RunnerImp {
public:
    using RunnerImp::RunnerImp;

    // Blocks until no item is left (retried items count once they finish),
    // then stops the pool and waits for its threads to end.
    void wait();
};
