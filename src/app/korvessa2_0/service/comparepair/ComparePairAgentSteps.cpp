/*
 * Steps of compare-pair operations that involve the agents. They load a pair by group and id, fill
 * one from a request, ask each side's agent for its table description, and turn a failed system
 * mapping into an error code.
 */
#include "app/korvessa2_0/service/comparepair/ComparePairAgentSteps.h"

#include <memory>

#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/comparepair/ComparePairFromSoap.h"
#include "app/korvessa2_0/service/comparepair/ComparePairStatusAnswers.h"
#include "app/korvessa2_0/service/comparepair/SystemMappingValidationParams.h"
#include "soapH.h"

namespace {

bool describeTable(SoapError& errors, RHSAgent& agent, const QVComparePair& pair, QVComparePair::side side,
                   MetaTableDescription& description)
{
    // Every field below is taken from the same side, so one helper serves both source and target.
    const bool isSource = side == QVComparePair::source;
    const QVExpandDDLSettings settings(isSource ? pair.getSrcEnscribeInfo() : pair.getTargEnscribeInfo());
    const std::string catalog = isSource ? pair.getSrcCatalogName() : pair.getTargCatalogName();
    const std::string schema = isSource ? pair.getSrcSchemaName() : pair.getTargSchemaName();
    const std::string table = isSource ? pair.getSrcTableName() : pair.getTargTableName();
    std::unique_ptr<MetaResult> reply =
        agent.getTableDescription(catalog.c_str(), schema.c_str(), table.c_str(), &settings, isSource);
    // A reported agent error or a missing reply both give code 27, filled from the agent's last
    // remote error.
    if (agent.getLastError() != RHSErrorNone || !reply) {
        errors.add(27, agent.getLastRemoteError(), agent.getLastRemoteErrorMessage());
        return false;
    }
    description = reply->getTableDescription();
    return true;
}

} // namespace

bool loadComparePairById(SoapError& errors, const qv__GroupLite& group, unsigned id, int32_t flags, QVComparePair& pair,
                         const DBConnection& connection)
{
    // A missing group name gives 15 and an empty one gives 177, both before anything is loaded.
    if (!requireText(errors, group.name, "name") || !checkNameNotEmpty(errors, "Group", group.name))
        return false;
    pair.setGroupName(group.name);
    pair.setId(static_cast<int32_t>(id));
    // The load's status is answered with the get rows of the compare-pair answers.
    return answerComparePairStatus(errors, pair.load(flags), kOnGet, pair, connection);
}

bool comparePairFromRequest(SoapError& errors, const qv__GroupLite& group, const qv__ComparePair& from,
                            QVComparePair& pair)
{
    // Missing connection names become empty ones; the pair's other fields come from
    // fromSoapComparePair.
    pair.setSrcConnectionName(group.src_conn_name ? group.src_conn_name : "");
    pair.setTargConnectionName(group.targ_conn_name ? group.targ_conn_name : "");
    return fromSoapComparePair(errors, group, from, pair);
}

bool describeTables(SoapError& errors, SystemMappingValidationParams& params, MetaTableDescription& source,
                    MetaTableDescription& target)
{
    // The && stops at the first failure, so the target agent is not asked when the source fails,
    // and only one code is added.
    return describeTable(errors, params.getSrcAgent(), params.comparePair, QVComparePair::source, source) &&
           describeTable(errors, params.getTargAgent(), params.comparePair, QVComparePair::target, target);
}

void reportMappingError(SoapError& errors, SystemMapping& mapping, const RHSAgent& srcAgent, const RHSAgent& targAgent)
{
    // Only the side the mapping blames is consulted. A remote error there gives 27 with the
    // agent's details; anything else gives 26 with the mapping's own code and text.
    const RHSAgent& agent = mapping.getErrorSide() == QVComparePair::source ? srcAgent : targAgent;
    if (agent.getLastError() == RHSErrorRemote)
        errors.add(27, agent.getLastRemoteError(), agent.getLastRemoteErrorMessage());
    else
        errors.add(26, mapping.getErrorCode(), mapping.getErrorMessage().c_str());
}
