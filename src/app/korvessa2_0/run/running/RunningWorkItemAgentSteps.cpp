// The steps that start a side's agent, fetch the two table descriptions,
// check the column mapping and decide the null ordering.
#include <memory>
#include <string>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "platform/kit/RWCancellation.h"

// Connects the stream on the calling thread and passes its answer to agentStarted, the same
// verdict openBothSides applies after connecting on a helper thread.
bool RunningWorkItemImp::startRHSAgent(int side, RHS& stream)
{
    return agentStarted(side, stream, stream.connect());
}

bool RunningWorkItemImp::agentStarted(int side, RHS& stream, int connected)
{
    // Any nonzero connect answer counts as a failure; fail writes the report line, adds one error
    // and answers false.
    if (connected != 0) {
        // A cancel ends the wait on the agent: the pair is cancelled, not failed.
        rwServiceCancellation();
        return fail("Could not start %s RHS agent.\nAgent error (%s)\n", sideName(side), stream.getErrorText().c_str());
    }
    return true;
}

// Does the fetch and the verdict one after the other on the calling thread; openBothSides splits
// them across threads.
bool RunningWorkItemImp::getTableDescriptions(int side, RHS& stream, const QVComparePair& pair,
                                              MetaTableDescription& description)
{
    return tableDescribed(side, stream, fetchTableDescription(side, stream, pair), description);
}

// Static and free of the item's fields, so a helper thread can call it without touching the report
// or the error count.
std::unique_ptr<MetaResult> RunningWorkItemImp::fetchTableDescription(int side, RHS& stream, const QVComparePair& pair)
{
    const bool isSource = side == 0;
    const std::string catalog = isSource ? pair.getSrcCatalogName() : pair.getTargCatalogName();
    const std::string schema = isSource ? pair.getSrcSchemaName() : pair.getTargSchemaName();
    const std::string table = isSource ? pair.getSrcTableName() : pair.getTargTableName();
    const QVExpandDDLSettings settings(isSource ? pair.getSrcEnscribeInfo() : pair.getTargEnscribeInfo());
    RHSAgent& agent = stream.getAgent();
    std::unique_ptr<MetaResult> reply =
        agent.getTableDescription(catalog.c_str(), schema.c_str(), table.c_str(), &settings, isSource);
    // A reply that comes with an agent error set is dropped, so tableDescribed sees null and fails
    // the step even when the agent sent something back.
    if (agent.getLastError() != RHSErrorNone)
        reply.reset();
    return reply;
}

bool RunningWorkItemImp::tableDescribed(int side, RHS& stream, std::unique_ptr<MetaResult> reply,
                                        MetaTableDescription& description)
{
    if (!reply) {
        rwServiceCancellation();
        return fail("Could not get table description from %s RHS agent.\nAgent error (%s)\n", sideName(side),
                    stream.getAgent().getErrorText().c_str());
    }
    // The description is copied out of the reply, which is released when this step returns.
    description = reply->getTableDescription();
    return true;
}

bool RunningWorkItemImp::checkSystemMapping(RHS& source, RHS& target, const MetaTableDescription& sourceDescription,
                                            const MetaTableDescription& targetDescription, QVComparePair& pair)
{
    // With neither the columns nor the key system-mapped there is nothing to build and the pair is
    // left as it is.
    if (!pair.isColsSystemMapped() && !pair.isPkeySystemMapped())
        return true;
    SystemMapping mapping(&source.getAgent(), &target.getAgent(), workItem.getSrcConnection(),
                          workItem.getTargConnection(), pair);
    // An error side of 1 names the target; any other value is reported as the source.
    if (mapping.build(&sourceDescription, &targetDescription) != 0)
        return fail("System mapping error.\nError %d (%s) from %s agent.\n", mapping.getErrorCode(),
                    mapping.getErrorMessage().c_str(), mapping.getErrorSide() == 1 ? "target" : "source");
    // The mapping is applied unless the key is system-mapped and no key pairs were found; a pair
    // with only columns system-mapped is applied even with zero key pairs.
    if (!pair.isPkeySystemMapped() || !mapping.getKeyPairs().empty()) {
        mapping.applyTo(pair);
        return true;
    }
    return fail("Table has no keys defined.\n");
}

bool RunningWorkItemImp::validateMapping(RHS& source, RHS& target, const MetaTableDescription& sourceDescription,
                                         const MetaTableDescription& targetDescription, const QVComparePair& pair)
{
    Validation validation(&source.getAgent(), &target.getAgent(), pair);
    // A nonzero answer means failure; the validation writes its own message instead of a fail
    // line, so the error is counted here by hand.
    if (validation.validate(&sourceDescription, &targetDescription) == 0)
        return true;
    comparePairInfo.getReport().writeValidationMessage(validation);
    ++errorCount;
    return false;
}

void RunningWorkItemImp::setNullOrdering(RHS& source, RHS& target)
{
    // With unsorted input, nulls are set low whatever the agents report.
    if (sessionParams.isUnsortedInput()) {
        workItem.setNullsHigh(false);
        return;
    }
    // An agent that does not say is taken to sort nulls high: AgentInfo
    // answers "high" for an item the agent did not send. Two such agents
    // therefore agree on "high", and the agents are asked for nulls high.
    const std::string sourceOrder = source.getAgent().getAgentInfo().getValue("SortNull");
    const std::string targetOrder = target.getAgent().getAgentInfo().getValue("SortNull");
    // "low" and "low" give false (nulls low); "low" and "high" differ and give true; "high" and
    // "high" give true.
    workItem.setNullsHigh(sourceOrder != targetOrder || sourceOrder == "high");
}
