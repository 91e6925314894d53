// The agent side of the validation: the descriptions it was not given.
#include <memory>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"

namespace {

// The agent's code for a table that does not exist.
const int kTableNotFound = 102;

} // namespace

bool Validation::fetchDescription(int side, MetaTableDescription& description)
{
    // Only QVComparePair::source selects the source agent and its names; any other side value is
    // treated as the target.
    bool isSource = side == QVComparePair::source;
    RHSAgent* agent = isSource ? srcAgent : targAgent;
    std::unique_ptr<MetaResult> reply;
    if (agent != nullptr) {
        // The side's enscribe info is wrapped into DDL expansion settings and handed to the agent
        // along with the side's catalog, schema and table names and whether it is the source.
        QVExpandDDLSettings settings(isSource ? comparePair.getSrcEnscribeInfo() : comparePair.getTargEnscribeInfo());
        std::string catalog = isSource ? comparePair.getSrcCatalogName() : comparePair.getTargCatalogName();
        std::string schema = isSource ? comparePair.getSrcSchemaName() : comparePair.getTargSchemaName();
        std::string table = isSource ? comparePair.getSrcTableName() : comparePair.getTargTableName();
        reply = agent->getTableDescription(catalog.c_str(), schema.c_str(), table.c_str(), &settings, isSource);
    }
    // The agent's last error is checked even when a reply arrived, so a reply that came with an
    // error still counts as a failure.
    if (agent == nullptr || agent->getLastError() != RHSErrorNone || !reply) {
        // Without an agent nothing could be sent: reported as an agent that is
        // not started reports it.
        errorSide = side;
        // A null agent is reported as RHSErrorIpcWrite with an empty message and remote code 0, so
        // it can never map to result 8 or 9.
        errorCode = agent != nullptr ? agent->getLastError() : RHSErrorIpcWrite;
        errorMessage = agent != nullptr ? agent->getLastErrorMessage() : "";
        errorRemoteCode = agent != nullptr ? agent->getLastRemoteError() : 0;
        errorRemoteMessage = agent != nullptr ? agent->getLastRemoteErrorMessage() : "";
        return false;
    }
    description = reply->getTableDescription();
    return true;
}

int Validation::validate(const MetaTableDescription* srcDescription, const MetaTableDescription* targDescription)
{
    // The table name is set before fetching so that the not-exist finding (result 8) can still
    // name the table when the fetch fails.
    src.tableName = comparePair.getSrcQualifiedTableName();
    MetaTableDescription fetchedSrc;
    if (srcDescription == nullptr) {
        if (!fetchDescription(QVComparePair::source, fetchedSrc)) {
            // The agent's remote code decides between the two failures: a remote code of 102 gives
            // 8, any other failure gives 1.
            result = errorRemoteCode == kTableNotFound ? 8 : 1;
            return result;
        }
        srcDescription = &fetchedSrc;
    }
    targ.tableName = comparePair.getTargQualifiedTableName();
    MetaTableDescription fetchedTarg;
    if (targDescription == nullptr) {
        // The target is only fetched after the source succeeded, so a source failure leaves the
        // target's error fields untouched.
        if (!fetchDescription(QVComparePair::target, fetchedTarg)) {
            result = errorRemoteCode == kTableNotFound ? 9 : 2;
            return result;
        }
        targDescription = &fetchedTarg;
    }
    // A null agent yields an empty catalogue rather than an error; the checks then run against
    // that empty catalogue.
    QVConnectionDatatypes srcDatatypes = srcAgent != nullptr ? srcAgent->getDatatypes() : QVConnectionDatatypes();
    QVConnectionDatatypes targDatatypes = targAgent != nullptr ? targAgent->getDatatypes() : QVConnectionDatatypes();
    return validateWith(*srcDescription, *targDescription, srcDatatypes, targDatatypes);
}
