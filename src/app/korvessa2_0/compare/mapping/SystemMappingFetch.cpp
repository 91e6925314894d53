// The agent side of the column mapping: the descriptions it was not given.
#include <memory>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/compare/mapping/SystemMapping.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"

bool SystemMapping::fetchDescription(int side, MetaTableDescription& description)
{
    // Every comparePair getter below is chosen by this flag, so any side other than the source is
    // treated as the target.
    bool isSource = side == QVComparePair::source;
    RHSAgent* agent = isSource ? srcAgent : targAgent;
    std::unique_ptr<MetaResult> reply;
    if (agent != nullptr) {
        // The agent gets that side's Enscribe settings with its catalog, schema and table names;
        // the last argument tells it which side is asking.
        QVExpandDDLSettings settings(isSource ? comparePair.getSrcEnscribeInfo() : comparePair.getTargEnscribeInfo());
        std::string catalog = isSource ? comparePair.getSrcCatalogName() : comparePair.getTargCatalogName();
        std::string schema = isSource ? comparePair.getSrcSchemaName() : comparePair.getTargSchemaName();
        std::string table = isSource ? comparePair.getSrcTableName() : comparePair.getTargTableName();
        reply = agent->getTableDescription(catalog.c_str(), schema.c_str(), table.c_str(), &settings, isSource);
    }
    // A reply is rejected when the agent's last error is set, even if a reply came, and when no
    // reply came, even without an error.
    if (agent == nullptr || agent->getLastError() != RHSErrorNone || !reply) {
        // Without an agent nothing could be sent: reported as an agent that is
        // not started reports it.
        errorMessage = agent != nullptr ? agent->getLastErrorMessage() : "";
        errorCode = agent != nullptr ? agent->getLastError() : RHSErrorIpcWrite;
        errorSide = side;
        return false;
    }
    description = reply->getTableDescription();
    return true;
}

int SystemMapping::build(const MetaTableDescription* srcDescription, const MetaTableDescription* targDescription)
{
    // Fetched descriptions live in these locals, so pointers set to them are valid only until
    // build returns; buildWith uses them before then.
    MetaTableDescription fetchedSrc;
    MetaTableDescription fetchedTarg;
    if (srcDescription == nullptr) {
        if (!fetchDescription(QVComparePair::source, fetchedSrc))
            return 1;
        srcDescription = &fetchedSrc;
    }
    // Reached only with a given or successfully fetched source, so a source failure leaves the
    // target unasked and errorSide names the source.
    if (targDescription == nullptr) {
        if (!fetchDescription(QVComparePair::target, fetchedTarg))
            return 1;
        targDescription = &fetchedTarg;
    }
    // A side without an agent gets an empty catalogue; an empty catalogue makes the later checks
    // compare datatype names instead of formats.
    QVConnectionDatatypes srcDatatypes = srcAgent != nullptr ? srcAgent->getDatatypes() : QVConnectionDatatypes();
    QVConnectionDatatypes targDatatypes = targAgent != nullptr ? targAgent->getDatatypes() : QVConnectionDatatypes();
    return buildWith(*srcDescription, *targDescription, srcDatatypes, targDatatypes);
}
