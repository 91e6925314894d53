/*
 * Runs the source's step here and a wrapped target step on the helper thread of rwSideBySide. The
 * wrapper captures the target's report lines and any exception other than its cancellation, then
 * replays both on the calling thread.
 */
#include "app/korvessa2_0/compare/SideBySideSteps.h"

#include <exception>
#include <string>

#include "app/korvessa2_0/compare/PairReport.h"
#include "app/korvessa2_0/compare/PairReportHold.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWSideBySide.h"

bool sideBySideSteps(PairReport& report, const std::function<bool()>& sourceStep,
                     const std::function<bool()>& targetStep)
{
    bool targetDone = false;
    std::string held;
    std::exception_ptr thrown;
    const auto target = [&] {
        PairReportHold hold;
        try {
            targetDone = targetStep();
        } catch (const RWCancellation&) {
            // asked to cancel: the step failed
        } catch (...) {
            thrown = std::current_exception();
        }
        // This runs even after a failure or exception, so the held lines are written before any
        // kept exception is rethrown.
        held = hold.take();
    };
    if (!rwSideBySide(sourceStep, target))
        return false;
    if (!held.empty())
        report.printf("%s", held.c_str());
    if (thrown)
        std::rethrow_exception(thrown);
    return targetDone;
}
