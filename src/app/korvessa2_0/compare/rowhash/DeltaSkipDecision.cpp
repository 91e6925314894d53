/*
 * Holds one outcome per side under a mutex and wakes every waiter when a side first tells; the
 * readers of a pair share this body through handle copies.
 */
#include "app/korvessa2_0/compare/rowhash/DeltaSkipDecision.h"

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"

class DeltaSkipDecisionImp : public RWBodyBase {
public:
    DeltaSkipDecisionImp() : told(lock) { }

    RWMutexLock lock;
    RWCondition told;
    DeltaSkipDecision::Outcome outcomes[2] = {DeltaSkipDecision::Unknown, DeltaSkipDecision::Unknown};
};

namespace {

int sideIndex(int side)
{
    // Side 0 is the source; any other value maps to the target slot.
    return side == 0 ? 0 : 1;
}

} // namespace

DeltaSkipDecision::DeltaSkipDecision() : RWHandleBase(new DeltaSkipDecisionImp)
{ }

DeltaSkipDecision::DeltaSkipDecision(DeltaSkipDecisionImp* body) : RWHandleBase(body)
{ }

DeltaSkipDecision DeltaSkipDecision::forOneSide(int side)
{
    DeltaSkipDecision decision;
    // The missing partner is recorded as reading, so waitForOther answers Reads at once.
    decision.tell(1 - sideIndex(side), Reads);
    return decision;
}

DeltaSkipDecisionImp& DeltaSkipDecision::imp() const
{
    return static_cast<DeltaSkipDecisionImp&>(body());
}

void DeltaSkipDecision::tell(int side, Outcome outcome)
{
    DeltaSkipDecisionImp& b = imp();
    RWMutexLock::LockGuard guard(b.lock);
    Outcome& slot = b.outcomes[sideIndex(side)];
    // A later word, or an Unknown word, is ignored, so the first real outcome stays.
    if (slot != Unknown || outcome == Unknown)
        return;
    slot = outcome;
    b.told.signalAll();
}

DeltaSkipDecision::Outcome DeltaSkipDecision::waitForOther(int side, const std::function<bool()>& stopped)
{
    DeltaSkipDecisionImp& b = imp();
    const int other = 1 - sideIndex(side);
    RWMutexLock::LockGuard guard(b.lock);
    while (b.outcomes[other] == Unknown) {
        // stopped() is asked before each wait, and again after every wake-up; when it answers
        // true, the wait ends with Unknown.
        if (stopped())
            return Unknown;
        b.told.wait();
    }
    return b.outcomes[other];
}

void DeltaSkipDecision::wake()
{
    DeltaSkipDecisionImp& b = imp();
    RWMutexLock::LockGuard guard(b.lock);
    b.told.signalAll();
}
