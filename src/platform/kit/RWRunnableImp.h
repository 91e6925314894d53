#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWRunnableState.h"
#include "platform/kit/RWThreadId.h"
#include "platform/kit/RWWaitStatus.h"

// Body of every runnable: its state, its cancellation request and the run
// itself. A plain runnable runs in the thread that starts it (or on a pool
// thread that takes it from the pool's queue); a thread body overrides start.
class RWRunnableImp : public RWBodyBase {
public:
    ~RWRunnableImp() override;

    virtual void start();
    virtual void join();
    virtual RWWaitStatus join(unsigned long milliseconds);
    virtual void requestCancellation();
    // See RWRunnable::requestCancellation(milliseconds).
    RWWaitStatus requestCancellation(unsigned long milliseconds);

    // Waits until the state is one of the bits in stateMask.
    RWWaitStatus wait(unsigned long stateMask, unsigned long milliseconds);
    RWExecutionState getExecutionState() const;
    RWCompletionState getCompletionState() const;
    RWThreadId threadId() const;
    // True while the calling thread is running this runnable.
    bool isSelf() const;
    // True once the runnable's work has begun on some thread (it may have
    // ended since); false while it was never run, or is queued or held.
    bool hasBegunRunning() const;
    // Rethrows what ended the last run when it failed with an exception.
    void raise() const;
    // Sleeps; a cancellation request ends the sleep early (and stays pending).
    void sleep(unsigned long milliseconds);

    // A pool took the runnable into its queue, or dropped it from there.
    void markQueued();
    void clearQueued();

    // Runs the work on the calling thread, with state keeping and the
    // cancellation bookkeeping. Every exception is caught and recorded; a
    // cancellation meant for an outer runnable of this thread is passed on.
    void runHere();

    // Consumes this runnable's cancellation request; true when one was pending.
    bool takeCancellationRequest();
    // True while a cancellation request is pending; it stays pending.
    bool isCancellationRequested() const;
    // The innermost runnable running on the calling thread, or null.
    static RWRunnableImp* current();
    // True when target is a runnable running on the calling thread.
    static bool isOnCurrentThread(const void* target);
    // Services pending requests of every runnable on the calling thread.
    static void serviceCancellationOfCurrentThread();
    // True when a runnable on the calling thread has a pending request.
    static bool cancellationPendingOnCurrentThread();

protected:
    virtual void run() = 0;
    // Marks the runnable active before its thread comes into being.
    void beginStart();
    // Back to the initial state: the start failed, or a server ended.
    void markEnded();

    void setExecutionState(RWExecutionState state);

    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;

private:
    RWExecutionState state_ = RW_THR_INITIAL;
    RWCompletionState completion_ = RW_THR_PENDING;
    bool active_ = false;
    bool queued_ = false;
    bool cancelRequested_ = false;
    bool begunRunning_ = false;
    RWThreadId threadId_;
    std::exception_ptr failure_;
};
