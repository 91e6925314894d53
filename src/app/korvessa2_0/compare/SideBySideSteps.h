#pragma once
// One step of both sides of a pair, done side by side: the source's on the
// calling thread, the target's on a helper thread (rwSideBySide), whose
// report lines are held back (PairReportHold) and written once the source's
// step is over. The answer, the report's lines and their order are those of
// the two steps done one after the other, source first:
// - the source's step failed: false; the target's step is asked to cancel
//   and leaves nothing in the report;
// - else the target's lines are written and its answer is the answer; an
//   exception of its step (its cancellation aside, which is a failure) is
//   thrown after its lines. An exception of the source's step is thrown on
//   once the target's step has ended.
// A cancellation of the calling thread reaches the target's step too (see
// rwSideBySide) and stays pending for the caller.
#include <functional>

class PairReport;

bool sideBySideSteps(PairReport& report, const std::function<bool()>& sourceStep,
                     const std::function<bool()>& targetStep);
