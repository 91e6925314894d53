#pragma once
#include "platform/kit/RWMutexLock.h"

// The door between reading a request and running its operation. A stop that
// cannot wait for every serving thread closes it: a thread still reading a
// request then never reaches an operation, so the clean-up may delete what
// operations use while that thread finishes its read.
class ServingGate {
public:
    // True when the operation may run; the caller leaves afterwards.
    bool enter();
    void leave();
    // Closes the gate for good; returns how many threads are inside.
    int close();

private:
    RWMutexLock lock_;
    // Both change only under lock_, so a thread that entered is always counted
    // by a close that comes after.
    bool closed_ = false;
    int inside_ = 0;
};
