/*
 * Gives the calling thread a handle to the runnable it is running, found through
 * RWRunnableImp::current(), and routes sleep and cancellation servicing through it.
 */
#include "platform/kit/RWRunnableSelf.h"

#include <chrono>
#include <thread>

#include "platform/kit/RWCancellation.h"

RWRunnableSelf::RWRunnableSelf() = default;

RWRunnableSelf::RWRunnableSelf(RWRunnableImp* body) : RWRunnable(body)
{ }

void RWRunnableSelf::sleep(unsigned long milliseconds)
{
    // With no runnable on this thread a plain sleep is used, so no cancellation request can cut it
    // short.
    if (isValid())
        runnable().sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void RWRunnableSelf::serviceCancellation()
{
    rwServiceCancellation();
}

RWRunnableSelf rwRunnable()
{
    // The handle is empty when current() returns null.
    return RWRunnableSelf(RWRunnableImp::current());
}
