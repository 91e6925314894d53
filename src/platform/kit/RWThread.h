#pragma once

#include "platform/kit/RWRunnable.h"
#include "platform/kit/RWThreadImp.h"

// Handle to a runnable with a thread of its own.
class RWThread : public RWRunnable {
public:
    RWThread();

    // See RWThreadImp: a thread started with RW_THR_START_INTERRUPTED runs its
    // function only once released.
    void releaseInterrupt();
    bool isInterrupted() const;

protected:
    explicit RWThread(RWThreadImp* body);
};
