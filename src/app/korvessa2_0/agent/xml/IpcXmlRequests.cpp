// The request documents the server sends to an agent: one builder per kind.
#include <cstdio>
#include <string>

#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"
#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/agent/channel/AgentRequest.h"

namespace {
using Attr = IpcXml::Attribute;
using Elem = IpcXml::Element;
using End = IpcXml::EndElement;

const char* sideName(bool isSource)
{
    return isSource ? "source" : "target";
}
const char* textOrEmpty(const char* text)
{
    return text ? text : "";
}
// Booleans go out as the integers 0 and 1, not as "true"/"false" text.
int32_t flag(bool value)
{
    return value ? 1 : 0;
}

// Both agent queues get these sizes whatever the profile says.
const int32_t kQueueBufSize = 1000000;
// These constants are used for both the moos queue and the rowhash queue in buildSession.
const int32_t kQueueNumBufs = 10;

// Whether the side has a selected partition that the agent must read: an SQL
// where clause or a key range in the first entry of its lists.
bool hasSelectedPartition(const QVComparePair& pair, bool isSource)
{
    // A partition id of 0 or less means no selection, whatever the where clause and key range
    // lists hold.
    const int32_t partitionId = isSource ? pair.getSrcPartitionId() : pair.getTargPartitionId();
    if (partitionId <= 0)
        return false;
    const std::vector<QVWhereClause>& sql = isSource ? pair.getSrcWhereClauses() : pair.getTargWhereClauses();
    // Only the first where clause counts; an empty clause text falls through to the key range
    // check.
    if (!sql.empty() && !sql.front().getWhereClause().empty())
        return true;
    const std::vector<QVEnscribePartition>& ranges =
        isSource ? pair.getSrcEnscribePartitions() : pair.getTargEnscribePartitions();
    return !ranges.empty() && !ranges.front().isEmpty();
}
} // namespace

// Each request that is the root alone.
#define KORV_EMPTY_REQUEST(builder, typeText)                                                                          \
    void IpcXml::builder()                                                                                             \
    {                                                                                                                  \
        imp() << Document("IPC") << Attr("type", typeText) << EndDocument();                                           \
    }
// Each expansion defines a builder that writes only the root with its "type" and then pops the
// root.
KORV_EMPTY_REQUEST(buildListCatalogs, "rqst-meta-list-catalogs")
KORV_EMPTY_REQUEST(buildTypeInfo, "rqst-type-info")
KORV_EMPTY_REQUEST(buildGetNextBlock, "rqst-get-next-block")
KORV_EMPTY_REQUEST(buildStats, "rqst-stats")
KORV_EMPTY_REQUEST(buildDeltaInfo, "rqst-delta-info")
KORV_EMPTY_REQUEST(buildCheckRowOos, "rqst-check-row-oos")
KORV_EMPTY_REQUEST(buildHangup, "rqst-meta-hangup")
#undef KORV_EMPTY_REQUEST

void IpcXml::buildLogon(const char* user, const char* password, bool isSource, const char* location,
                        int32_t managerPort, int32_t fetchBatchSize)
{
    IpcXmlImp& doc = imp();
    // The root stays current, so "host" below becomes its child.
    doc << Document("IPC") << Attr("type", "rqst-logon");
    // The three port fields other than mgr-port are always 0, and the three debug and trace flags
    // are always the text "false".
    doc << Elem("host") << Attr("type", sideName(isSource)) << Attr("location", textOrEmpty(location))
        << Attr("static-port", 0) << Attr("mgr-port", managerPort) << Attr("oos-static-port", 0)
        << Attr("debug-row-hash-step", "false") << Attr("trace-row-hash-step", "false") << Attr("trace-oos", "false");
    // "database-info" is opened while "host" is still current, so it nests inside "host".
    doc << Elem("database-info") << Attr("user-id", textOrEmpty(user)) << Attr("password", textOrEmpty(password))
        << Attr("catalog", "") << Attr("schema", "");
    // A batch size of 0 or less leaves the attribute out; for example 500 writes "500" and 0
    // writes nothing.
    if (fetchBatchSize > 0)
        doc << Attr("fetch-batch-size", fetchBatchSize);
    // These two attributes are written with fixed empty or zero values, after any
    // fetch-batch-size.
    doc << Attr("marker-table-owner", "") << Attr("max-marker-size", 0);
    // The two Ends close "database-info" and then "host", and EndDocument pops the root.
    doc << End() << End() << EndDocument();
}

void IpcXml::buildListSchemas(const char* catalog)
{
    imp() << Document("IPC") << Attr("type", "rqst-meta-list-schemas") << Attr("catalog-arg", toAgentCatalog(catalog))
          << EndDocument();
}

void IpcXml::buildListTables(const char* catalog, const char* schema)
{
    imp() << Document("IPC") << Attr("type", "rqst-meta-list-tables") << Attr("catalog-arg", toAgentCatalog(catalog))
          << Attr("schema-arg", textOrEmpty(schema)) << EndDocument();
}

void IpcXml::buildDescribeTable(const char* catalog, const char* schema, const char* table,
                                const QVExpandDDLSettings* expandSettings, bool isSource)
{
    const char* agentCatalog = toAgentCatalog(catalog);
    // The agent reads at most 513 characters of the table text.
    char tableText[514];
    // With a catalog, the table text is the table alone; with a null catalog it is schema.table,
    // so schema "S" and table "T" give "S.T", and a null schema gives ".T".
    if (catalog)
        std::snprintf(tableText, sizeof tableText, "%s", textOrEmpty(table));
    else
        std::snprintf(tableText, sizeof tableText, "%s.%s", textOrEmpty(schema), textOrEmpty(table));

    IpcXmlImp& doc = imp();
    doc << Document("IPC") << Attr("type", "rqst-meta-describe-table") << Attr("catalog-arg", agentCatalog)
        << Attr("schema-arg", textOrEmpty(schema)) << Attr("table-name", textOrEmpty(table));
    doc << Elem("table-info") << Attr("table", tableText) << Attr("host", sideName(isSource));
    // The check needs all three: settings, a non-null catalog, and an agent catalog that
    // isEnscribeCatalog accepts. Otherwise "table-info" carries only the table and the side.
    if (expandSettings && catalog && isEnscribeCatalog(agentCatalog)) {
        // Held in locals so the c_str pointers stay valid for the whole chain that writes them.
        const std::string dictionary = expandSettings->getDictionary();
        const std::string record = expandSettings->getRecord();
        const std::string options = expandSettings->getExpandDDLOptions();
        doc << Elem("enscribe-info") << Attr("dictionary", dictionary.c_str()) << Attr("record", record.c_str())
            << Attr("expandddl", options.c_str()) << End();
    }
    // End closes "table-info" and EndDocument pops the root.
    doc << End() << EndDocument();
}

void IpcXml::buildTableMetadata(const AgentRequest& request, bool isSource)
{
    // The root stays current, so the "table-info" added next becomes its child.
    imp() << Document("IPC") << Attr("type", "rqst-table-metadata");
    addTableDescription(request, isSource, false);
    imp() << EndDocument();
}

void IpcXml::buildSession(const AgentRequest& request, bool isSource)
{
    const SessionParams& params = request.getSessionParams();
    const QVConnection& connection = isSource ? request.getSrcConnection() : request.getTargConnection();
    // Only the exact text "true" turns truncation on; any other value, including an empty one,
    // writes 0.
    const bool truncateSpaces = connection.getAttribute(QVConnection::TruncateSpaces) == "true";

    IpcXmlImp& doc = imp();
    doc << Document("IPC") << Attr("type", "rqst-session");
    // "session-info" is left open, so perform-steps and the queue elements that follow all nest
    // inside it.
    doc << Elem("session-info") << Attr("check-in-flight_rows", flag(params.isCheckInFlightRows()))
        << Attr("check-in-sync-rows", flag(params.isCheckInSyncRows()))
        << Attr("max-col-compare-bytes", params.getMaxColCompareBytes())
        << Attr("output-in-flight-rows", flag(params.isOutputInFlightRows()))
        << Attr("output-in-sync-rows", flag(params.isOutputInSyncRows()))
        // The agent reads these two crossed.
        << Attr("report-in-sync-rows", flag(params.isReportInFlightRows()))
        << Attr("report-in-flight-rows", flag(params.isReportInSyncRows()))
        << Attr("timer-stats", flag(params.isTimerStats())) << Attr("truncate-spaces", flag(truncateSpaces))
        << Attr("skip-coos-step", flag(params.isSkipCoosStep()))
        << Attr("persist-moos-queue", flag(params.isPersistMoosQueue()))
        << Attr("korvagent-mesg-timeout-secs", params.getAgentTimeoutSecs()) << Attr("group", "group")
        << Attr("case-sensitive", flag(params.isCaseSensitive()));

    // "perform-steps" and "init-compare" both stay open, and this "report-details" goes inside
    // "init-compare"; the two Ends after it close "report-details" and "init-compare".
    doc << Elem("perform-steps") << Elem("init-compare");
    doc << Elem("report-details") << Attr("summary-info-event", flag(params.isInitSummaryInfoEvent()))
        << Attr("summary-err-event", flag(params.isInitSummaryErrEvent()))
        << Attr("err-alarm-threshold", params.getInitErrAlarmThreshold())
        << Attr("output-record-details", flag(params.isInitOutputRecordDetails()))
        << Attr("max-recs-out-of-sync", params.getInitMaxRecsOutOfSync())
        << Attr("report-interval-records", params.getInitReportIntervalRecords())
        << Attr("report-interval-seconds", params.getInitReportIntervalSeconds())
        << Attr("report-interval-minutes", params.getInitReportIntervalMinutes())
        << Attr("limit-input-rows", params.getInitLimitInputRows()) << End() << End();
    // "confirm-oos" opens inside "perform-steps" and stays open for the second "report-details".
    doc << Elem("confirm-oos") << Attr("age-oos-files", params.getAgeOosFiles())
        << Attr("concurrent-with-init-compare", flag(params.isConcurrentWithInitCompare()))
        << Attr("confirm-delay-minutes", params.getConfirmDelayMinutes())
        << Attr("confirm-delay-seconds", params.getConfirmDelaySeconds());
    // The three Ends close "report-details", "confirm-oos" and "perform-steps", which leaves
    // "session-info" current.
    doc << Elem("report-details") << Attr("summary-info-event", flag(params.isCoosSummaryInfoEvent()))
        << Attr("summary-err-event", flag(params.isCoosSummaryErrEvent()))
        << Attr("err-alarm-threshold", params.getCoosErrAlarmThreshold())
        << Attr("output-record-details", flag(params.isCoosOutputRecordDetails()))
        << Attr("max-recs-out-of-sync", params.getCoosMaxRecsOutOfSync())
        << Attr("report-interval-records", params.getCoosReportIntervalRecords())
        << Attr("report-interval-seconds", params.getCoosReportIntervalSeconds())
        << Attr("report-interval-minutes", params.getCoosReportIntervalMinutes())
        << Attr("limit-input-rows", params.getCoosLimitInputRows()) << End() << End() << End();

    doc << Elem("moos-queue-params") << Attr("buf-size", kQueueBufSize) << Attr("num-bufs", kQueueNumBufs) << End();
    doc << Elem("korvagent-params") << Elem("rowhash-queue-params") << Attr("buf-size", kQueueBufSize)
        << Attr("num-bufs", kQueueNumBufs) << End() << End();
    // End closes "session-info" and EndDocument pops the root.
    doc << End() << EndDocument();
}

void IpcXml::buildStartRowHashQuery(const AgentRequest& request, bool isSource)
{
    buildRequestInfo(request, isSource, "rqst-start-rh-query");
}

void IpcXml::buildInitLookup(const AgentRequest& request, bool isSource)
{
    buildRequestInfo(request, isSource, "rqst-init-lookup");
}

void IpcXml::buildRequestInfo(const AgentRequest& request, bool isSource, const char* type)
{
    const QVComparePair& pair = request.getComparePair();
    // The type is compared as text. A null type matches nothing, so it is built like an init
    // lookup, with an empty "type" attribute.
    const bool isQuery = std::string(textOrEmpty(type)) == "rqst-start-rh-query";
    const bool withPartition = isQuery && hasSelectedPartition(pair, isSource);
    // Deltas need all three: a start-of-query request, delta processing on the pair, and a delta
    // base on the request.
    const bool withDeltas = isQuery && pair.getDeltaProcessingEnabled() && request.withDeltaBase();

    IpcXmlImp& doc = imp();
    doc << Document("IPC") << Attr("type", type);
    doc << Elem("rqst-info") << Attr("host", sideName(isSource));
    // The value "0" matches the id "0" that addPartitions writes on its "partition" element.
    if (withPartition)
        doc << Attr("partition", "0");
    // "collect-delta" and "sort-nulls" are written only for the start of a query; "unsorted" is
    // written for both kinds.
    if (isQuery)
        doc << Attr("collect-delta", pair.getDeltaProcessingEnabled() ? "true" : "false");
    doc << Attr("unsorted", request.getSessionParams().isUnsortedInput() ? "true" : "false");
    if (isQuery)
        doc << Attr("sort-nulls", request.isNullsHigh() ? "high" : "low");
    doc << End();

    // "compare-pair" always holds the source description first and the target second, whichever
    // side the request is for.
    doc << Elem("compare-pair") << Attr("version", "2");
    addTableDescription(request, true, withDeltas);
    // addTableDescription closes its own "table-info", so the partitions become a sibling of the
    // table, inside "compare-pair", and come right after the requesting side's description.
    if (isSource && withPartition)
        addPartitions(request, true);
    addTableDescription(request, false, withDeltas);
    if (!isSource && withPartition)
        addPartitions(request, false);
    // End closes "compare-pair" and EndDocument pops the root.
    doc << End() << EndDocument();
}
