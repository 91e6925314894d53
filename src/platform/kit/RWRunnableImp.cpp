/*
 * Tracks a runnable's state under stateMutex_ and wakes waiters through stateChanged_. The
 * thread-local runningHere stack records which runnables are running on each thread. start()
 * checks and marks the runnable active, then runs it on the calling thread. requestCancellation()
 * only sets a flag; a cancellation point on the running thread takes that flag and throws
 * RWCancellation, and runHere() catches it, records the completion, and passes it outward when it
 * targets an enclosing runnable.
 */
#include "platform/kit/RWRunnableImp.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWxmsg.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runnables running on this thread, outermost first (a pool thread runs its
// tasks inside its own run, and a task may run a runnable function inside).
thread_local std::vector<RWRunnableImp*> runningHere;

// Pops the entry even when run() throws, so runningHere stays matched to the nesting.
class RunningHereEntry {
public:
    explicit RunningHereEntry(RWRunnableImp* runnable) { runningHere.push_back(runnable); }
    ~RunningHereEntry() { runningHere.pop_back(); }
};

// Waits on cond in slices until done() or the deadline; true when done().
template <class Done>
bool waitSliced(std::condition_variable& cond, std::unique_lock<std::mutex>& held, Clock::time_point deadline,
                Done done)
{
    // The predicate is checked before any wait, so work that is already done returns true even
    // when the deadline has passed. Each slice ends at the earlier of the deadline and one slice
    // length, so a missed notify delays a waiter by at most one slice.
    while (!done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        const Clock::time_point sliceEnd = std::min(deadline, now + std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS));
        cond.wait_until(held, sliceEnd);
    }
    return true;
}

Clock::time_point deadlineIn(unsigned long milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

} // namespace

void rwServiceCancellation()
{
    RWRunnableImp::serviceCancellationOfCurrentThread();
}

bool rwCancellationPending()
{
    return RWRunnableImp::cancellationPendingOnCurrentThread();
}

RWRunnableImp::~RWRunnableImp() = default;

void RWRunnableImp::start()
{
    beginStart();
    runHere();
}

void RWRunnableImp::beginStart()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Starting a runnable that is already active throws before anything changes. Otherwise the
    // completion and failure of the last run are reset.
    if (active_)
        throw RWxmsg("The runnable is already active");
    active_ = true;
    completion_ = RW_THR_PENDING;
    failure_ = nullptr;
    state_ = RW_THR_STARTING;
    stateChanged_.notify_all();
}

// Returns the runnable to idle and drops any pending request, but leaves completion_ and failure_
// as they are.
void RWRunnableImp::markEnded()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    active_ = false;
    cancelRequested_ = false;
    state_ = RW_THR_INITIAL;
    stateChanged_.notify_all();
}

void RWRunnableImp::runHere()
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        active_ = true;
        queued_ = false;
        completion_ = RW_THR_PENDING;
        failure_ = nullptr;
        // The thread id is kept after the run ends, and begunRunning_ is never reset.
        threadId_ = rwThreadId();
        begunRunning_ = true;
        state_ = RW_THR_RUNNING;
        stateChanged_.notify_all();
    }
    RWCompletionState completion = RW_THR_NORMAL;
    std::exception_ptr failure;
    std::exception_ptr passOn;
    const void* passOnTarget = nullptr;
    {
        RunningHereEntry entry(this);
        try {
            run();
        } catch (const RWCancellation& cancellation) {
            completion = RW_THR_CANCELED;
            // A cancellation whose target is null or this runnable ends here. Any other target may
            // belong to an outer runnable on this thread.
            if (cancellation.target() != this && cancellation.target() != nullptr) {
                passOn = std::current_exception();
                passOnTarget = cancellation.target();
            }
        } catch (...) {
            completion = RW_THR_FAILED;
            failure = std::current_exception();
        }
    }
    // An outer runnable of this thread was asked to cancel: it gets the
    // cancellation once this one has ended.
    if (passOn && !isOnCurrentThread(passOnTarget))
        passOn = nullptr;
    {
        // The completion, the failure and active_ = false are published together under the lock,
        // so a joiner that wakes sees the final outcome.
        std::lock_guard<std::mutex> lock(stateMutex_);
        completion_ = completion;
        failure_ = failure;
        cancelRequested_ = false;
        active_ = false;
        state_ = RW_THR_INITIAL;
        stateChanged_.notify_all();
    }
    // The rethrow happens after this runnable's state is settled, so the outer runnable sees it as
    // finished.
    if (passOn)
        std::rethrow_exception(passOn);
}

void RWRunnableImp::join()
{
    std::unique_lock<std::mutex> held(stateMutex_);
    // Joining itself would wait forever, because active_ is cleared only after run() returns.
    if (active_ && isOnCurrentThread(this))
        throw RWxmsg("A runnable cannot join itself");
    waitSliced(stateChanged_, held, Clock::time_point::max(), [this] { return !active_ && !queued_; });
}

RWWaitStatus RWRunnableImp::join(unsigned long milliseconds)
{
    std::unique_lock<std::mutex> held(stateMutex_);
    if (active_ && isOnCurrentThread(this))
        throw RWxmsg("A runnable cannot join itself");
    return waitSliced(stateChanged_, held, deadlineIn(milliseconds), [this] { return !active_ && !queued_; })
               ? RW_THR_COMPLETED
               : RW_THR_TIMEOUT;
}

void RWRunnableImp::requestCancellation()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    // A request made while the runnable is neither active nor queued is ignored; it is not kept
    // for a later start.
    if (active_ || queued_) {
        cancelRequested_ = true;
        stateChanged_.notify_all();
    }
}

RWWaitStatus RWRunnableImp::requestCancellation(unsigned long milliseconds)
{
    requestCancellation();
    // On its own thread no wait is possible, since only this thread could take the request.
    if (isOnCurrentThread(this))
        return RW_THR_TIMEOUT;
    std::unique_lock<std::mutex> held(stateMutex_);
    // The request is cleared when the target takes it, and when its run ends
    // or a pool drops it.
    return waitSliced(stateChanged_, held, deadlineIn(milliseconds), [this] { return !cancelRequested_; })
               ? RW_THR_ACKNOWLEDGED
               : RW_THR_TIMEOUT;
}

RWWaitStatus RWRunnableImp::wait(unsigned long stateMask, unsigned long milliseconds)
{
    std::unique_lock<std::mutex> held(stateMutex_);
    // Execution states are treated as bit flags, so one mask can wait for several states.
    return waitSliced(stateChanged_, held, deadlineIn(milliseconds), [&] { return (state_ & stateMask) != 0; })
               ? RW_THR_SIGNALED
               : RW_THR_TIMEOUT;
}

RWExecutionState RWRunnableImp::getExecutionState() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return state_;
}

RWCompletionState RWRunnableImp::getCompletionState() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return completion_;
}

RWThreadId RWRunnableImp::threadId() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return threadId_;
}

bool RWRunnableImp::hasBegunRunning() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return begunRunning_;
}

bool RWRunnableImp::isSelf() const
{
    return isOnCurrentThread(this);
}

void RWRunnableImp::raise() const
{
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        failure = failure_;
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Sleep ends early when a cancellation is requested, but it neither takes the request nor throws.
// The caller's next cancellation point does that.
void RWRunnableImp::sleep(unsigned long milliseconds)
{
    std::unique_lock<std::mutex> held(stateMutex_);
    waitSliced(stateChanged_, held, deadlineIn(milliseconds), [this] { return cancelRequested_; });
}

void RWRunnableImp::markQueued()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    queued_ = true;
    stateChanged_.notify_all();
}

// Clearing the queued mark also drops a pending request, which ends a requestCancellation(ms) wait
// with ACKNOWLEDGED.
void RWRunnableImp::clearQueued()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    queued_ = false;
    cancelRequested_ = false;
    stateChanged_.notify_all();
}

void RWRunnableImp::setExecutionState(RWExecutionState state)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_ = state;
    stateChanged_.notify_all();
}

// The notify wakes requestCancellation(ms) callers that are waiting for the flag to clear.
bool RWRunnableImp::takeCancellationRequest()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    const bool pending = cancelRequested_;
    cancelRequested_ = false;
    if (pending)
        stateChanged_.notify_all();
    return pending;
}

bool RWRunnableImp::isCancellationRequested() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return cancelRequested_;
}

bool RWRunnableImp::cancellationPendingOnCurrentThread()
{
    for (RWRunnableImp* runnable : runningHere)
        if (runnable->isCancellationRequested())
            return true;
    return false;
}

// Returns the innermost runnable on this thread, or null when none is running.
RWRunnableImp* RWRunnableImp::current()
{
    return runningHere.empty() ? nullptr : runningHere.back();
}

bool RWRunnableImp::isOnCurrentThread(const void* target)
{
    return std::find(runningHere.begin(), runningHere.end(), target) != runningHere.end();
}

// Searches from the innermost runnable outward, and only the first request found is taken.
// Example: pool thread P runs task T, and only P was asked to cancel. T has no request, so
// RWCancellation(P) is thrown. T's runHere records CANCELED, finds P still on this thread and
// rethrows. P's runHere then ends P as cancelled.
void RWRunnableImp::serviceCancellationOfCurrentThread()
{
    for (auto it = runningHere.rbegin(); it != runningHere.rend(); ++it) {
        if ((*it)->takeCancellationRequest())
            throw RWCancellation(*it);
    }
}
