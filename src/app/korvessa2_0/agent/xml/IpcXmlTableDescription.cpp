// Table descriptions: the "table-info" fragment of one side of a compare pair,
// its partitions, and the two header documents of the out-of-sync file.
#include <cstdio>
#include <string>

#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"
#include "app/korvessa2_0/agent/xml/PseudoCatalog.h"
#include "app/korvessa2_0/engine/CompareType.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/comparepair/QVExpandDDLSettings.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/agent/channel/AgentRequest.h"

namespace {
using Attr = IpcXml::Attribute;
using Elem = IpcXml::Element;
using End = IpcXml::EndElement;

// The schema, a dot and the table when the catalog is empty, else the table.
std::string qualifiedName(const QVComparePair& pair, bool isSource)
{
    const std::string catalog = isSource ? pair.getSrcCatalogName() : pair.getTargCatalogName();
    const std::string table = isSource ? pair.getSrcTableName() : pair.getTargTableName();
    // Example: catalog "C" with table "T" gives "T"; an empty catalog with schema "S" gives "S.T",
    // and an empty schema then gives ".T".
    if (!catalog.empty())
        return table;
    return (isSource ? pair.getSrcSchemaName() : pair.getTargSchemaName()) + "." + table;
}

const QVColumn& sideColumn(const QVColumnPair& columnPair, bool isSource)
{
    return isSource ? columnPair.getSrc() : columnPair.getTarg();
}

// A 64-bit count goes out as its low 32 bits, read signed.
int32_t low32(uint64_t count)
{
    // Example: 2^32 + 5 goes out as 5, and 0xFFFFFFFF goes out as -1.
    return int32_t(uint32_t(count & 0xffffffffu));
}

void addDeltaPartition(IpcXmlImp& doc, const QVComparePairDeltas& delta)
{
    // Copied into locals so each c_str stays valid while the chain below uses it.
    const std::string changeId = delta.getChangeId();
    const std::string name = delta.getPartitionName();
    const std::string physical = delta.getPartitionPhysicalName();
    const std::string startingKey = delta.getStartingKey();
    const std::string timestamp = delta.getTimestamp();
    const std::string creationId = delta.getPartitionChangeId();
    // partition-id and change-id are always written; the text fields that follow are written only
    // when they are not empty.
    doc << Elem("partition-info") << Attr("partition-id", delta.getPartitionId())
        << Attr("change-id", changeId.c_str());
    if (!name.empty())
        doc << Attr("partition-name", name.c_str());
    if (!physical.empty())
        doc << Attr("physical-name", physical.c_str());
    if (!startingKey.empty())
        doc << Attr("starting-key", startingKey.c_str());
    if (!timestamp.empty())
        doc << Attr("timestamp", timestamp.c_str());
    // The three counts are always written, truncated by low32.
    doc << Attr("rows-processed", low32(delta.getRowsProcessed()))
        << Attr("rows-skipped", low32(delta.getRowsSkipped()))
        << Attr("blocks-skipped", low32(delta.getBlocksSkipped()));
    if (!creationId.empty())
        doc << Attr("partition-creation-id", creationId.c_str());
    doc << End();
}

// "WHERE " and the clause on one line: every CR and LF becomes a blank.
std::string sqlPredicate(const std::string& whereClause)
{
    // Example: "a = 1\r\nAND b = 2" becomes "WHERE a = 1  AND b = 2", with two blanks where the
    // line break was.
    std::string predicate = "WHERE " + whereClause;
    for (char& c : predicate)
        if (c == '\r' || c == '\n')
            c = ' ';
    return predicate;
}
} // namespace

void IpcXml::addColumn(const QVColumn& column)
{
    const std::string name = column.getName();
    const std::string format = formatName(column.getFormat());
    const std::string timezone = column.getTimezone();
    IpcXmlImp& doc = imp();
    doc << Elem("col") << Attr("name", name.c_str()) << Attr("comp-fmt", format.c_str());
    // -1 marks an unset precision or scale, so 0 is still written.
    if (column.getPrecision() != -1)
        doc << Attr("precision", column.getPrecision());
    if (column.getScale() != -1)
        doc << Attr("scale", column.getScale());
    if (!timezone.empty())
        doc << Attr("timezone", timezone.c_str());
    // "omit" is always "false", and End closes the "col" element so the caller's element is
    // current again.
    doc << Attr("omit", "false") << End();
}

void IpcXml::addTableDescription(const AgentRequest& request, bool isSource, bool withDeltas)
{
    const QVComparePair& pair = request.getComparePair();
    // The qualified name goes into "table", while the raw catalog, schema and table go into their
    // own "-arg" attributes.
    const std::string table = qualifiedName(pair, isSource);
    const std::string catalog = isSource ? pair.getSrcCatalogName() : pair.getTargCatalogName();
    const std::string schema = isSource ? pair.getSrcSchemaName() : pair.getTargSchemaName();
    const std::string tableArg = isSource ? pair.getSrcTableName() : pair.getTargTableName();

    IpcXmlImp& doc = imp();
    // "retrieve-partitions" follows the pair's delta setting, not withDeltas, so it can be "true"
    // even when no delta partitions are sent.
    doc << Elem("table-info") << Attr("table", table.c_str()) << Attr("catalog-arg", catalog.c_str())
        << Attr("schema-arg", schema.c_str()) << Attr("table-arg", tableArg.c_str())
        << Attr("host", isSource ? "source" : "target")
        << Attr("retrieve-partitions", pair.getDeltaProcessingEnabled() ? "true" : "false");

    // Both catalog kinds get an "enscribe-info", built from the side's enscribe info map.
    if (isEnscribeCatalog(catalog.c_str()) || isSqlMpCatalog(catalog.c_str())) {
        const QVComparePair::QVEnscribeInfo& info = isSource ? pair.getSrcEnscribeInfo() : pair.getTargEnscribeInfo();
        const QVExpandDDLSettings settings(info);
        const std::string dictionary = settings.getDictionary();
        const std::string record = settings.getRecord();
        const std::string options = settings.getExpandDDLOptions();
        doc << Elem("enscribe-info") << Attr("dictionary", dictionary.c_str()) << Attr("record", record.c_str())
            << Attr("expandddl", options.c_str());
        // "use-altkey" is written only when the map holds that key, and its text is passed through
        // unchanged.
        auto altKey = info.find(QVComparePair::EnscribeInfoAltKey);
        if (altKey != info.end())
            doc << Attr("use-altkey", altKey->second.c_str());
        doc << End();
    }

    const QVColumnPairs& hashPairs = pair.getHashColumnPairs();
    // "hashcols" and "comparecols" are left out when their lists are empty, but "keycols" is
    // always written, even with no key columns.
    if (hashPairs.size() > 0) {
        doc << Elem("hashcols");
        for (const QVColumnPair& columnPair : hashPairs)
            addColumn(sideColumn(columnPair, isSource));
        doc << End();
    }
    const QVColumnPairs& comparePairs = pair.getLiteralColumnPairs();
    if (comparePairs.size() > 0) {
        doc << Elem("comparecols");
        for (const QVColumnPair& columnPair : comparePairs)
            addColumn(sideColumn(columnPair, isSource));
        doc << End();
    }

    const std::string pkeyName = isSource ? pair.getSrcPkeyName() : pair.getTargPkeyName();
    // System mapping takes precedence over everything else; otherwise a primary key name on this
    // side gives "dBIndex", and no name gives "userDefined".
    const char* selection = pair.isPkeySystemMapped() ? "system" : !pkeyName.empty() ? "dBIndex" : "userDefined";
    doc << Elem("keycols") << Attr("keycol-selection", selection);
    for (const QVColumnPair& columnPair : pair.getKeyColumnPairs())
        addColumn(sideColumn(columnPair, isSource));
    doc << End();

    const std::vector<QVComparePairDeltas>& deltas = pair.getDeltaPartitions();
    // Each delta is matched to a side by comparing its side with isSource. If no delta belongs to
    // this side, "delta-processing" is still written, but empty.
    if (withDeltas && !deltas.empty()) {
        doc << Elem("delta-processing");
        for (const QVComparePairDeltas& delta : deltas)
            if (delta.getSide() == isSource)
                addDeltaPartition(doc, delta);
        doc << End();
    }
    // Closes "table-info", so the caller's element is current again.
    doc << End();
}

void IpcXml::addPartitions(const AgentRequest& request, bool isSource)
{
    const QVComparePair& pair = request.getComparePair();
    const int32_t partitionId = isSource ? pair.getSrcPartitionId() : pair.getTargPartitionId();
    const std::vector<QVWhereClause>& sql = isSource ? pair.getSrcWhereClauses() : pair.getTargWhereClauses();
    const std::vector<QVEnscribePartition>& keyRanges =
        isSource ? pair.getSrcEnscribePartitions() : pair.getTargEnscribePartitions();

    std::string predicate;
    // The rule is the same as hasSelectedPartition: a positive id and a non-empty first where
    // clause.
    if (partitionId > 0 && !sql.empty() && !sql.front().getWhereClause().empty())
        predicate = sqlPredicate(sql.front().getWhereClause());
    const bool hasKeyRange = partitionId > 0 && !keyRanges.empty() && !keyRanges.front().isEmpty();

    IpcXmlImp& doc = imp();
    // Both elements stay open. With neither an SQL predicate nor a key range, the "partition"
    // carries only id "0" and no type.
    doc << Elem("partitions") << Elem("partition") << Attr("id", "0");
    if (!predicate.empty()) {
        // One "partition" holds one kind: an SQL partition wins over a key range.
        if (hasKeyRange)
            Logger::log(Logger::instance(), Logger::Warning, 0,
                        "The %s partition has both a where clause and a key range: only the where clause is sent",
                        isSource ? "source" : "target");
        doc << Attr("type", "sql") << Elem("sql-predicate") << Attr("val", predicate.c_str()) << End();
    } else if (hasKeyRange) {
        const QVEnscribePartition& range = keyRanges.front();
        // One format applies to both keys of the range.
        const char* format = range.isAscii() ? "ascii" : "hex";
        const std::string startKey = range.getStartKey();
        const std::string endKey = range.getEndKey();
        doc << Attr("type", "enscribe");
        // Each key element is written only when its key is non-empty, so a range with only a start
        // key writes "begin-key-val" alone.
        if (!startKey.empty())
            doc << Elem("begin-key-val") << Attr("value", startKey.c_str()) << Attr("format", format) << End();
        if (!endKey.empty())
            doc << Elem("end-key-val") << Attr("value", endKey.c_str()) << Attr("format", format) << End();
    }
    // Closes "partition" and then "partitions".
    doc << End() << End();
}

void IpcXml::buildTableMetadataDocument(const AgentRequest& request, const TableInfo& tableInfo)
{
    // The name comes from the compare pair for the side that tableInfo reports, not from tableInfo
    // itself.
    const std::string name = qualifiedName(request.getComparePair(), tableInfo.isSource());
    IpcXmlImp& doc = imp();
    doc << Document("table-info") << Attr("name", name.c_str()) << Attr("type", tableInfo.isSql() ? "sql" : "enscribe")
        << Attr("unsorted-ok", tableInfo.isUnsortedOk() ? "true" : "false")
        << Attr("host", tableInfo.isSource() ? "source" : "target");

    doc << Elem("columns");
    for (const ColumnInfo& column : tableInfo.getColumns()) {
        const std::string columnName = column.getName();
        const std::string typeName = column.getTypeName();
        const std::string compareType = compareTypeName(column.getCompareType());
        // In "columns", "idx" is the column's row index, while the index columns below use the
        // column's position.
        doc << Elem("col") << Attr("name", columnName.c_str()) << Attr("idx", column.getRowIndex())
            << Attr("typenum", column.getTypeNum()) << Attr("type", typeName.c_str())
            << Attr("comp-type", compareType.c_str()) << End();
    }
    doc << End();

    doc << Elem("unique-indexes");
    for (const IndexInfo& index : tableInfo.getUniqueIndexes()) {
        const std::string indexName = index.getName();
        // "uk" when isUniqueKey is true, otherwise "pk".
        doc << Elem("index") << Attr("type", index.isUniqueKey() ? "uk" : "pk") << Attr("name", indexName.c_str());
        for (const IndexColumn& indexColumn : index.getColumns()) {
            const std::string columnName = indexColumn.getColumn().getName();
            doc << Elem("col") << Attr("name", columnName.c_str()) << Attr("idx", indexColumn.getColumn().getPosition())
                << Attr("desc", indexColumn.isDescending() ? "y" : "n") << End();
        }
        doc << End();
    }
    // End closes "unique-indexes" and EndDocument pops the "table-info" root.
    doc << End() << EndDocument();
}

void IpcXml::buildComparePairDocument(const AgentRequest& request)
{
    // Both sides are described without delta partitions, source first and then target, under a
    // "compare-pair" root.
    imp() << Document("compare-pair") << Attr("include", "true") << Attr("configuration-state", "col-unity-key-unity");
    addTableDescription(request, true, false);
    addTableDescription(request, false, false);
    imp() << EndDocument();
}
