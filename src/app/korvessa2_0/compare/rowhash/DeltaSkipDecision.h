#pragma once
// Whether a delta run may leave out a side's rows. Each side's agent knows
// only its own side: it skips a query whose partitions did not change since
// the base run. Rows are left out only when the agents of both sides skipped;
// where one side skipped and the other read its rows, the skipped side reads
// its rows again, whole, before the merge sees its end. So no count rests on
// one side's skip alone.
//
// The two row-hash readers of a pair share one decision (copies share the
// body). Each tells what its agent did with the first block request of its
// query; a reader whose agent skipped waits for the other side's word before
// it ends its rows. Every way out of a reader tells, so no wait is for ever.
//
//   DeltaSkipDecision decision;                     // by the runner
//   source.shareDeltaSkipDecision(decision);
//   target.shareDeltaSkipDecision(decision);
//   decision.tell(side, DeltaSkipDecision::Skipped); // by a reader
//   if (decision.waitForOther(side, stopAsked) == DeltaSkipDecision::Reads) readWhole();
#include <functional>

#include "platform/kit/RWHandleBase.h"

class DeltaSkipDecisionImp;

class DeltaSkipDecision : public RWHandleBase {
public:
    enum Outcome {
        Unknown, // the side has not told yet
        Skipped, // its agent sent no rows: nothing changed since the base run
        Reads, // its agent sends the side's rows
        Failed, // the side ended (error, stop, cancel) before it knew
    };

    // A decision for two readers, neither of which has told.
    DeltaSkipDecision();
    // A decision for a reader without a partner: the other side counts as
    // read, so a skip alone is never taken.
    static DeltaSkipDecision forOneSide(int side);

    // The side's outcome (side 0 source, 1 target); the first word counts.
    void tell(int side, Outcome outcome);
    // Waits until the other side has told and answers its word; Unknown when
    // stopped() (called after every wake-up and wait slice) answered true
    // first. A cancellation of the calling thread is serviced in the wait.
    Outcome waitForOther(int side, const std::function<bool()>& stopped);
    // Wakes every waiter, so that it asks its stopped() at once.
    void wake();

private:
    explicit DeltaSkipDecision(DeltaSkipDecisionImp* body);
    DeltaSkipDecisionImp& imp() const;
};
