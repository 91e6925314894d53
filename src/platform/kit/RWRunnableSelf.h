#pragma once

#include "platform/kit/RWRunnable.h"

// The runnable that the calling thread is running (empty when the thread runs
// none, as the main thread does).
class RWRunnableSelf : public RWRunnable {
public:
    RWRunnableSelf();
    explicit RWRunnableSelf(RWRunnableImp* body);

    // Sleeps; a cancellation request to this runnable ends the sleep early.
    void sleep(unsigned long milliseconds);
    void serviceCancellation();
};

RWRunnableSelf rwRunnable();
