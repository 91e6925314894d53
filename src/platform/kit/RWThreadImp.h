#pragma once

#include <functional>

#include "platform/kit/RWRunnableImp.h"
#include "platform/kit/RWThreadAttribute.h"

// A runnable that runs one function on a thread of its own, created with the
// attribute's stack size.
class RWThreadImp : public RWRunnableImp {
public:
    RWThreadImp(std::function<void()> function, const RWThreadAttribute& attribute);

    void start() override;
    const RWThreadAttribute& attribute() const { return attribute_; }

protected:
    void run() override;

private:
    static void* threadEntry(void* self);

    std::function<void()> function_;
    RWThreadAttribute attribute_;
};
