#include "platform/kit/RWSideBySide.h"

#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

// Waits until the helper has ended; a cancellation of the calling thread is
// passed on to it (once) and left pending here.
void awaitHelper(RWThreadFunction& helper, bool asked)
{
    while (helper.join(RW_SIDE_BY_SIDE_SLICE_MS) != RW_THR_COMPLETED) {
        if (!asked && rwCancellationPending()) {
            helper.requestCancellation();
            asked = true;
        }
    }
}

} // namespace

bool rwSideBySide(const std::function<bool()>& here, const std::function<void()>& there,
                  const RWThreadAttribute& attribute)
{
    RWThreadFunction helper = RWThreadFunction::make([&there] { there(); }, attribute);
    try {
        helper.start();
    } catch (...) {
        // No thread: one after the other, as the work ran before.
        if (!here())
            return false;
        there();
        return true;
    }

    bool answer = false;
    try {
        answer = here();
    } catch (...) {
        helper.requestCancellation();
        awaitHelper(helper, true);
        throw;
    }
    if (!answer)
        helper.requestCancellation();
    awaitHelper(helper, !answer);
    // What there let out, its own cancellation aside, is the caller's.
    helper.raise();
    return answer;
}
