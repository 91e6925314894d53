// The two sides' agents and streams started side by side: each side's work
// is a chain of round trips to its own manager and agent, so the target's
// runs on a helper thread while the runner does the source's. The verdicts
// (report lines, error count, cancellation) stay on the runner and come in
// the order the steps had when they ran one after the other; the target's
// own report lines are held back until then (PairReportHold).
#include <exception>
#include <memory>
#include <string>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/compare/PairReportHold.h"
#include "app/korvessa2_0/compare/SideBySideSteps.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWSideBySide.h"

namespace {

// What one side's opening did. A step that threw leaves its exception for
// the verdict on that step; the steps after it did not run.
struct SideOpening {
    enum Step { None, Connect, Describe };

    int connected = -1; // the stream's connect answer; -1: not run
    std::unique_ptr<MetaResult> description; // null: failed or not run
    Step threwAt = None;
    std::exception_ptr thrown;
    bool cancelled = false; // what was thrown is a cancellation
    std::string held; // the target's report lines

    // Throws what the step threw; a cancellation the helper thread was given
    // only fails the step, unless the run itself is being cancelled.
    void throwFrom(Step step) const
    {
        if (threwAt != step)
            return;
        if (cancelled)
            rwServiceCancellation();
        else
            std::rethrow_exception(thrown);
    }
};

void openSide(int side, RHS& stream, const QVComparePair& pair, SideOpening& out)
{
    SideOpening::Step step = SideOpening::Connect;
    try {
        out.connected = stream.connect();
        if (out.connected != 0)
            return;
        step = SideOpening::Describe;
        out.description = RunningWorkItemImp::fetchTableDescription(side, stream, pair);
    } catch (const RWCancellation&) {
        out.threwAt = step;
        out.thrown = std::current_exception();
        out.cancelled = true;
    } catch (...) {
        out.threwAt = step;
        out.thrown = std::current_exception();
    }
}

} // namespace

bool RunningWorkItemImp::openBothSides(RHS& source, RHS& target, const QVComparePair& pair,
                                       MetaTableDescription& sourceDescription, MetaTableDescription& targetDescription)
{
    SideOpening opened[2];
    // The target's answer is wanted only when the source's agent started.
    rwSideBySide(
        [&] {
            openSide(0, source, pair, opened[0]);
            // The runner's own cancellation is passed on at once.
            if (opened[0].cancelled)
                std::rethrow_exception(opened[0].thrown);
            return opened[0].connected == 0;
        },
        [&] {
            PairReportHold hold;
            openSide(1, target, pair, opened[1]);
            opened[1].held = hold.take();
        });

    Report& report = comparePairInfo.getReport();
    opened[0].throwFrom(SideOpening::Connect);
    if (!agentStarted(0, source, opened[0].connected))
        return false;
    report.writeAgentInfo("Initial Compare Source", source.getAgent().getAgentInfo());
    if (!opened[1].held.empty())
        report.printf("%s", opened[1].held.c_str());
    opened[1].throwFrom(SideOpening::Connect);
    if (!agentStarted(1, target, opened[1].connected))
        return false;
    report.writeAgentInfo("Initial Compare Target", target.getAgent().getAgentInfo());
    opened[0].throwFrom(SideOpening::Describe);
    if (!tableDescribed(0, source, std::move(opened[0].description), sourceDescription))
        return false;
    opened[1].throwFrom(SideOpening::Describe);
    return tableDescribed(1, target, std::move(opened[1].description), targetDescription);
}

bool RunningWorkItemImp::startBothStreams(RHS& source, RHS& target)
{
    int sourceStarted = -1;
    const bool started = sideBySideSteps(
        comparePairInfo.getReport(),
        [&] {
            sourceStarted = source.start();
            return sourceStarted == 0;
        },
        [&] { return target.start() == 0; });
    if (started)
        return true;
    rwServiceCancellation(); // a cancel ended the wait on the agent
    const int side = sourceStarted != 0 ? 0 : 1;
    RHS& stream = side == 0 ? source : target;
    comparePairInfo.setStatus(1, false, int32_t(ComparePairStatsCounters::phaseInitialCompare));
    comparePairInfo.setStatus(1, false, int32_t(ComparePairStatsCounters::phaseSorting));
    return fail("Could not start %s RHS. (%s)\n", sideName(side), stream.getErrorText().c_str());
}
