#pragma once

#include "platform/kit/RWRunnable.h"
#include "platform/kit/RWThreadImp.h"

// Handle to a runnable with a thread of its own.
class RWThread : public RWRunnable {
public:
    RWThread();

protected:
    explicit RWThread(RWThreadImp* body);
};
