#pragma once

#include <functional>

#include "platform/kit/RWRunnableImp.h"
#include "platform/kit/RWThreadAttribute.h"

// A runnable that runs one function on a thread of its own, created with the
// attribute's stack size. With the start policy RW_THR_START_INTERRUPTED the
// thread comes into being at start but calls the function only after
// releaseInterrupt; until then it waits (in slices) and counts as active, so a
// join before the release waits for the release too.
class RWThreadImp : public RWRunnableImp {
public:
    RWThreadImp(std::function<void()> function, const RWThreadAttribute& attribute);

    void start() override;
    const RWThreadAttribute& attribute() const { return attribute_; }

    // Lets a thread started interrupted run; nothing when it is not held.
    void releaseInterrupt();
    // True from an interrupted start until releaseInterrupt.
    bool isInterrupted() const;

protected:
    void run() override;

private:
    static void* threadEntry(void* self);
    void waitForRelease();

    std::function<void()> function_;
    RWThreadAttribute attribute_;
    bool held_ = false; // under stateMutex_
};
