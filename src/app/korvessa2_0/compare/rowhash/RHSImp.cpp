/*
 * Gives the row-hash stream variants their shared body: the stream's name, its state word and its
 * error text. Each public operation goes through guarded, which moves the state into a running
 * state under stateLock_ and calls the variant's virtual operation. Afterwards it moves on to the
 * final state only if no other thread changed the state meanwhile. The error text is kept under
 * its own lock, with an atomic flag that the merge polls after every row.
 */
#include "app/korvessa2_0/compare/rowhash/RHSImp.h"

#include "platform/kit/RWRunnableSelf.h"
#include "platform/kit/RWThreadId.h"

RHSImp::RHSImp(const char* kind, const char* role, int side, const PairRunContext& workItem)
    : side_(side), sideName_(side == 0 ? "source" : "target"),
      name_(std::string(kind) + "(" + sideName_ + ", " + workItem.getRunId().asString() + ")::" + role),
      creator_(rwRunnable()), creatorThreadHash_(rwThreadId().hash()), workItem_(workItem),
      runState_(workItem.getRunStateMgr().newRunState(name_))
{ }

RHSImp::~RHSImp() = default;

std::string RHSImp::getErrorText() const
{
    RWMutexLock::LockGuard held(errorLock_);
    return errorText_;
}

int RHSImp::change(uint32_t mask, uint32_t elseMask, uint32_t newState)
{
    RWMutexLock::LockGuard held(stateLock_);
    if (state_ & mask) {
        state_ = newState;
        return 0;
    }
    // 1 tells a caller that the stream is busy elsewhere; 2 tells it the state is simply wrong for
    // the call.
    return (state_ & elseMask) ? 1 : 2;
}

uint32_t RHSImp::getState() const
{
    RWMutexLock::LockGuard held(stateLock_);
    return state_;
}

void RHSImp::setState(uint32_t newState)
{
    RWMutexLock::LockGuard held(stateLock_);
    state_ = newState;
}

int RHSImp::guarded(uint32_t mask, uint32_t elseMask, uint32_t running, uint32_t after, int (RHSImp::*operation)(),
                    int refusedResult)
{
    // Result 1 becomes 4. For connect while started: initial is not set, started is in elseMask,
    // so the answer is 4. A stopped stream gets 2 and so refusedResult, which is 3 for connect and
    // start.
    switch (change(mask, elseMask, running)) {
    case 0:
        break;
    case 1:
        return 4;
    default:
        return refusedResult;
    }
    // The operation runs without the state lock, so cancel or the stream thread may change the
    // state while it runs.
    const int result = (this->*operation)();
    // Only from the state set above: a stream thread that moved on to
    // reading, or a cancel that set cancelled, is not overwritten.
    change(running, 0, result == 0 ? after : stateStopped);
    return result;
}

int RHSImp::guardedConnect()
{
    return guarded(stateInitial, stateStarting | stateStarted | stateReading, stateConnecting, stateConnected,
                   &RHSImp::connect, 3);
}

int RHSImp::guardedStart()
{
    return guarded(stateConnected, stateInitial | stateStarting | stateStarted | stateReading, stateStarting,
                   stateStarted, &RHSImp::start, 3);
}

int RHSImp::guardedStop()
{
    // With an empty elseMask and refusedResult 0, stopping a stream that is not running answers 0
    // and changes nothing; cancel does the same.
    return guarded(stateConnected | stateStarted | stateReading, 0, stateStopping, stateStopped, &RHSImp::stop, 0);
}

int RHSImp::guardedCancel()
{
    return guarded(stateConnecting | stateConnected | stateStarting | stateStarted | stateReading, 0, stateCancelling,
                   stateCancelled, &RHSImp::cancel, 0);
}

bool RHSImp::isCancelled() const
{
    RWMutexLock::LockGuard held(stateLock_);
    return (state_ & (stateCancelling | stateCancelled)) != 0;
}

void RHSImp::setError(const std::string& text)
{
    RWMutexLock::LockGuard held(errorLock_);
    // The text is stored before the release store of the flag, so a reader that sees hasError true
    // with acquire also sees the text.
    errorText_ = text;
    error_.store(true, std::memory_order_release);
}
