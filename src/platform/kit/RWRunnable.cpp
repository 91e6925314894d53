/*
 * Every operation forwards to the RWRunnableImp body through runnable(), which throws RWxmsg on an
 * empty handle. isSelf() and hasBegunRunning() check validity first and answer false for an empty
 * handle.
 */
#include "platform/kit/RWRunnable.h"

RWRunnable::RWRunnable() = default;

RWRunnable::RWRunnable(RWRunnableImp* body) : RWHandleBase(body)
{ }

// The static_cast holds because the only constructor that sets a body accepts an RWRunnableImp.
RWRunnableImp& RWRunnable::runnable() const
{
    return static_cast<RWRunnableImp&>(body());
}

void RWRunnable::start()
{
    runnable().start();
}

void RWRunnable::join()
{
    runnable().join();
}

RWWaitStatus RWRunnable::join(unsigned long milliseconds)
{
    return runnable().join(milliseconds);
}

void RWRunnable::requestCancellation()
{
    runnable().requestCancellation();
}

RWWaitStatus RWRunnable::requestCancellation(unsigned long milliseconds)
{
    return runnable().requestCancellation(milliseconds);
}

RWWaitStatus RWRunnable::wait(unsigned long stateMask, unsigned long milliseconds)
{
    return runnable().wait(stateMask, milliseconds);
}

RWExecutionState RWRunnable::getExecutionState() const
{
    return runnable().getExecutionState();
}

RWCompletionState RWRunnable::getCompletionState() const
{
    return runnable().getCompletionState();
}

RWThreadId RWRunnable::threadId() const
{
    return runnable().threadId();
}

bool RWRunnable::isSelf() const
{
    return isValid() && runnable().isSelf();
}

void RWRunnable::raise() const
{
    runnable().raise();
}

bool RWRunnable::hasBegunRunning() const
{
    return isValid() && runnable().hasBegunRunning();
}
