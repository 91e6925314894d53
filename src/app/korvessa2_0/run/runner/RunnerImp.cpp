#include "app/korvessa2_0/run/runner/RunnerImp.h"

#include <algorithm>
#include <utility>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWRunnableFunction.h"
#include "platform/kit/RWThreadId.h"

namespace {

bool traceOn()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_THREADS);
}

unsigned long thisThread()
{
    return static_cast<unsigned long>(rwThreadId().hash());
}

} // namespace

const char* RunnerImp::operationName(runType type)
{
    switch (type) {
    case runReviewOOS:
        return "doReviewOOS";
    case runGenerateOOSXML:
        return "doGenerateOOSXML";
    case runCompare:
        break;
    }
    return "doCompare";
}

RunnerImp::runType RunnerImp::runTypeOf(const RunOptions& options)
{
    if (options.isGenerateOOSXML())
        return runGenerateOOSXML;
    if (options.isReviewOOS())
        return runReviewOOS;
    return runCompare;
}

RunnerImp::RunnerImp(int32_t threads, int32_t items, const RWThreadAttribute& attribute, ItemFunction function)
    : pool_(RWServerPool::make(static_cast<size_t>(std::max(threads, 1)), attribute)), itemsRemaining_(items),
      function_(std::move(function))
{
    pool_.start();
}

RunnerImp::~RunnerImp()
{
    // Normally wait has stopped and joined the pool already; this covers a
    // runner that was never waited for.
    pool_.stop();
    pool_.join();
}

void RunnerImp::submit(const WorkItem& item)
{
    pool_.enqueue(RWRunnableFunction::make([this, item] { execute(item); }));
}

void RunnerImp::execute(const WorkItem& item)
{
    const runType type = runTypeOf(item.getRunOptions());
    const bool trace = traceOn();
    const std::string runId = item.getRunId().asString();
    if (trace)
        Logger::log(logger, Logger::Info, 0,
                    "RunnerImp::execute() (threadId=%lu, %s) About to submit workitem. num_running=%d", thisThread(),
                    runId.c_str(), getItemsRemaining());

    // Whatever ends this call (a normal end, an exception, a cancellation
    // passed on to the pool task or the pool thread), the item counts as
    // finished exactly once, unless it was handed to a retry.
    FinishedCount finished(*this, trace, runId);

    // The turn runs in a runnable of its own on this thread: a cancellation
    // sent to the item, or an exception, ends that runnable and never the pool
    // thread. A cancellation aimed at the pool task or the pool thread leaves
    // the turn once it has ended and goes on out of here, counted.
    RWRunnableFunction turn = RWRunnableFunction::make([this, type, item] {
        WorkItem handle = item;
        function_(type, handle);
    });
    turn.start();
    const RWCompletionState ended = turn.getCompletionState();
    if (ended == RW_THR_FAILED)
        Logger::log(logger, Logger::Error, 0, "RunnerImp::execute() (threadId=%lu, %s) Work item ended by an exception",
                    thisThread(), runId.c_str());

    if (ended == RW_THR_NORMAL && item.isRetrying()) {
        doRetry(item);
        finished.handedOver();
    }
}

RunnerImp::FinishedCount::~FinishedCount()
{
    if (!counted_)
        runner_.countFinished(trace_, runId_);
}

void RunnerImp::countFinished(bool trace, const std::string& runId)
{
    RWMutexLock::LockGuard guard(lock_);
    if (trace)
        Logger::log(logger, Logger::Info, 0,
                    "RunnerImp::execute() (threadId=%lu, %s) WorkItem executed. num_running=%d", thisThread(),
                    runId.c_str(), itemsRemaining_);
    --itemsRemaining_;
    if (itemsRemaining_ < 1) {
        if (trace)
            Logger::log(logger, Logger::Info, 0, "RunnerImp::execute() (threadId=%lu, %s) Signal waiters", thisThread(),
                        runId.c_str());
        finished_.signalAll();
    }
}

void RunnerImp::setAllSubmitted()
{
    RWMutexLock::LockGuard guard(lock_);
    allSubmitted_ = true;
}

void RunnerImp::doRetry(const WorkItem& item)
{
    bool allSubmitted = false;
    {
        RWMutexLock::LockGuard guard(lock_);
        allSubmitted = allSubmitted_;
    }
    const std::string runId = item.getRunId().asString();
    if (!allSubmitted) {
        RWMutexLock::LockGuard guard(retryLock_);
        if (retriesHandedOver_) {
            Logger::log(logger, Logger::Info, 0, "RunnerImp::doRetry() Resubmitting (%s) directly", runId.c_str());
            submit(item);
        } else {
            Logger::log(logger, Logger::Info, 0, "RunnerImp::doRetry() Resubmitting (%s) to retry queue.",
                        runId.c_str());
            retryQueue_.push_back(item);
        }
        return;
    }
    submitRetries();
    Logger::log(logger, Logger::Info, 0, "RunnerImp::doRetry() Resubmitting (%s) directly", runId.c_str());
    submit(item);
}

void RunnerImp::submitRetries()
{
    RWMutexLock::LockGuard guard(retryLock_);
    if (retriesHandedOver_)
        return;
    while (!retryQueue_.empty()) {
        WorkItem item = retryQueue_.front();
        retryQueue_.pop_front();
        Logger::log(logger, Logger::Info, 0, "RunnerImp::submitRetries() Resubmitting (%s) from retry queue",
                    item.getRunId().asString().c_str());
        submit(item);
    }
    retriesHandedOver_ = true;
}

int32_t RunnerImp::getItemsRemaining() const
{
    RWMutexLock::LockGuard guard(lock_);
    return itemsRemaining_;
}

void RunnerMultipleImp::wait()
{
    const bool trace = traceOn();
    {
        RWMutexLock::LockGuard guard(lock_);
        while (itemsRemaining_ > 0) {
            if (trace)
                Logger::log(logger, Logger::Info, 0, "RunnerMultipleImp::wait() (%lu) Waiting (%d)", thisThread(),
                            itemsRemaining_);
            finished_.wait();
        }
        if (trace)
            Logger::log(logger, Logger::Info, 0, "RunnerMultipleImp::wait() (%lu) Stopping pool, entries %d",
                        thisThread(), static_cast<int>(pool_.entries()));
        pool_.stop();
    }
    // The last item's thread may still be leaving execute; joining outside the
    // lock lets it finish, so no runner thread outlives the wait.
    pool_.join();
}
