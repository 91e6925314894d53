#pragma once

#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWRunnableImp.h"

// Handle to a runnable: something that runs once per start, in the starting
// thread, on a pool thread or on its own thread. Copies share the runnable.
class RWRunnable : public RWHandleBase {
public:
    RWRunnable();
    explicit RWRunnable(RWRunnableImp* body);

    void start();
    // Waits until the runnable has run (also when it is still queued in a pool).
    void join();
    RWWaitStatus join(unsigned long milliseconds);
    // Asks the runnable to leave at its next cancellation point.
    void requestCancellation();
    // Asks as above, then waits at most `milliseconds` until the runnable has
    // taken the request at a cancellation point or is no longer running or
    // queued: RW_THR_ACKNOWLEDGED then, RW_THR_TIMEOUT otherwise. Called on
    // the runnable's own thread it only asks.
    RWWaitStatus requestCancellation(unsigned long milliseconds);
    RWWaitStatus wait(unsigned long stateMask, unsigned long milliseconds);
    RWExecutionState getExecutionState() const;
    RWCompletionState getCompletionState() const;
    RWThreadId threadId() const;
    bool isSelf() const;
    // False for an empty handle; see RWRunnableImp::hasBegunRunning.
    bool hasBegunRunning() const;
    void raise() const;

    RWRunnableImp& runnable() const;
};
