#pragma once

#include "platform/kit/RWRunnable.h"
#include "platform/kit/RWRunnableImp.h"

// Body of a runnable that serves runnables others hand to it.
class RWRunnableServerImp : public RWRunnableImp {
public:
    virtual void enqueue(const RWRunnable& task) = 0;
    virtual void stop() = 0;
    virtual size_t entries() const = 0;
};
