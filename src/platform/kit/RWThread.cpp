/*
 * Thread handle methods that forward the held-start controls to the body, cast to RWThreadImp.
 */
#include "platform/kit/RWThread.h"

RWThread::RWThread() = default;

RWThread::RWThread(RWThreadImp* body) : RWRunnable(body)
{ }

void RWThread::releaseInterrupt()
{
    static_cast<RWThreadImp&>(runnable()).releaseInterrupt();
}

bool RWThread::isInterrupted() const
{
    return static_cast<RWThreadImp&>(runnable()).isInterrupted();
}
