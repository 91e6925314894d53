// The table-info, delta-information and statistics readers.
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/reply/MetaResultImp.h"
#include "app/korvessa2_0/agent/reply/ReplyXml.h"
#include "app/korvessa2_0/engine/CompareType.h"
#include "app/korvessa2_0/core/log/Logger.h"

using replyxml::attr;
using replyxml::attrIs;
using replyxml::isElement;

namespace {

// The attribute, or null after a log line naming what is missing.
const char* required(xmlNodePtr node, const char* element, const char* name)
{
    // Every caller here is on the getTableInfo path, so the log line names getTableInfo()
    // whichever reader asks.
    const char* value = attr(node, name);
    if (value == nullptr)
        Logger::log(logger, Logger::Error, 0, "getTableInfo(). '%s[@%s]' attribute missing", element, name);
    return value;
}

// Appends one ColumnInfo per col child of table-info/columns, in document order, and skips other
// child nodes such as whitespace text. Returns false at the first col missing name or typenum, or
// idx when withIndexes is set. Columns appended before that failure stay in the table.
bool readColumns(xmlNodePtr tableInfo, TableInfo& table, bool withIndexes)
{
    xmlNodePtr columns = replyxml::child(tableInfo, "columns");
    if (columns == nullptr) {
        Logger::log(logger, Logger::Error, 0, "getTableInfo(). 'table-info/columns' element missing");
        return false;
    }
    // Counts only col elements, from 0, so the third col gets position 2 whatever text nodes lie
    // between the col elements.
    int32_t position = 0;
    for (xmlNodePtr node = columns->children; node != nullptr; node = node->next) {
        if (!isElement(node, "col"))
            continue;
        const char* name = required(node, "columns/col", "name");
        if (name == nullptr)
            return false;
        ColumnInfo column(name);
        if (withIndexes) {
            const char* idx = required(node, "columns/col", "idx");
            if (idx == nullptr)
                return false;
            // atoi turns text that is not a number into 0 and reports no error.
            column.setRowIndex(std::atoi(idx));
        }
        column.setPosition(position++);
        const char* typenum = required(node, "columns/col", "typenum");
        if (typenum == nullptr)
            return false;
        column.setTypeNum(std::atoi(typenum));
        // type, is-lob and comp-type are optional, and an absent one leaves the ColumnInfo's own
        // default.
        if (const char* type = attr(node, "type"))
            column.setTypeName(type);
        // A present is-lob is true only when it is exactly "y", so "Y" or "yes" set it false.
        if (attr(node, "is-lob") != nullptr)
            column.setLob(attrIs(node, "is-lob", "y"));
        if (const char* compareType = attr(node, "comp-type"))
            column.setCompareType(compareTypeFromName(compareType));
        // The column is appended only after every required attribute passed, so a failing col adds
        // nothing.
        table.getColumns().push_back(column);
    }
    return true;
}

// Reads each index child into an IndexInfo and appends it to the table's unique indexes. The
// columns must already be read, because each index column is looked up by its position among them.
bool readIndexes(xmlNodePtr indexes, TableInfo& table)
{
    std::vector<ColumnInfo>& columns = table.getColumns();
    for (xmlNodePtr node = indexes->children; node != nullptr; node = node->next) {
        if (!isElement(node, "index"))
            continue;
        const char* name = required(node, "unique-indexes/index", "name");
        // type is asked for only when name is there, so one missing attribute yields one log line,
        // and a null type covers both cases.
        const char* type = name != nullptr ? required(node, "unique-indexes/index", "type") : nullptr;
        if (type == nullptr)
            return false;
        // The flag passed is false only when type is exactly "pk".
        IndexInfo index(name, std::strcmp(type, "pk") != 0);
        for (xmlNodePtr c = node->children; c != nullptr; c = c->next) {
            if (!isElement(c, "col"))
                continue;
            const char* columnName = required(c, "unique-indexes/index/col", "name");
            const char* idx = columnName != nullptr ? required(c, "unique-indexes/index/col", "idx") : nullptr;
            if (idx == nullptr)
                return false;
            // idx names the column by its position in the table's column list.
            const int position = std::atoi(idx);
            // With three columns, idx "2" takes the third column, while "3" or "-1" fails the
            // whole read. idx text that is not a number reads as 0, the first column.
            if (position < 0 || static_cast<size_t>(position) >= columns.size()) {
                Logger::log(logger, Logger::Error, 0,
                            "getTableInfo(). index '%s' column '%s' has idx %s, not a column position of table '%s'",
                            name, columnName, idx, table.getName().c_str());
                return false;
            }
            // A desc attribute equal to exactly "y" gives the IndexColumn a true flag; any other
            // value, or no desc, gives false.
            index.addColumn(IndexColumn(columns[position], attrIs(c, "desc", "y")));
        }
        // An index with no col children is dropped, so it is neither listed nor made the key
        // index.
        if (index.getColumnCount() == 0)
            continue;
        table.getUniqueIndexes().push_back(index);
        // setKeyIndex runs for each such index, in document order, after that index has been
        // listed.
        if (!index.isUniqueKey())
            table.setKeyIndex(index);
    }
    return true;
}

// Appends one DeltaInfo per partition-info child. partition-id is required, and the first child
// missing it stops the read with false, keeping the partitions already appended.
bool readTablePartitions(xmlNodePtr partitions, TableInfo& table)
{
    for (xmlNodePtr node = partitions->children; node != nullptr; node = node->next) {
        if (!isElement(node, "partition-info"))
            continue;
        const char* id = required(node, "partitions/partition-info", "partition-id");
        if (id == nullptr)
            return false;
        DeltaInfo delta(std::atoi(id));
        if (const char* name = attr(node, "name"))
            delta.setName(name);
        if (const char* physical = attr(node, "physical-name"))
            delta.setPhysicalName(physical);
        if (const char* key = attr(node, "starting-key"))
            delta.setStartingKey(key);
        table.getDeltaInfo().push_back(delta);
    }
    return true;
}

// value starts as current, so anything XMLUTL_getInt64Attribute does not overwrite keeps the
// caller's value.
int64_t readInt64(xmlNodePtr node, const char* name, int64_t current)
{
    int64_t value = current;
    XMLUTL_getInt64Attribute(node, name, &value);
    return value;
}

// An absent attribute keeps current, while present text that is not a number gives 0 through atoi.
int32_t readInt32(xmlNodePtr node, const char* name, int32_t current)
{
    const char* text = attr(node, name);
    return text != nullptr ? std::atoi(text) : current;
}

} // namespace

// Fills table from the reply's table-info element: first its flags, then its columns, then the
// optional unique indexes and the partitions behind them. Returns false after logging at the first
// missing required part, and whatever was set before the failure stays in table.
bool MetaResult::getTableInfo(TableInfo& table, bool withIndexes)
{
    xmlNodePtr tableInfo = XMLUTL_findChild(imp().root(), "/table-info");
    if (tableInfo == nullptr) {
        Logger::log(logger, Logger::Error, 0, "getTableInfo(). 'table-info' element missing");
        return false;
    }
    const char* name = required(tableInfo, "table-info", "name");
    if (name == nullptr)
        return false;
    table.setName(name);
    // The flags compare exactly. The table is SQL unless type is "enscribe". unsorted-ok holds
    // when absent or "true", and source holds when host is absent or "source". Delta processing
    // holds only for "true", so unsorted-ok="TRUE" gives false.
    table.setSql(attr(tableInfo, "type") == nullptr || !attrIs(tableInfo, "type", "enscribe"));
    table.setUnsortedOk(attr(tableInfo, "unsorted-ok") == nullptr || attrIs(tableInfo, "unsorted-ok", "true"));
    table.setSource(attr(tableInfo, "host") == nullptr || attrIs(tableInfo, "host", "source"));
    table.setDeltaProcessingOk(attrIs(tableInfo, "delta-processing-ok", "true"));

    if (!readColumns(tableInfo, table, withIndexes))
        return false;
    // Partitions are read only behind a complete index list.
    xmlNodePtr indexes = replyxml::child(tableInfo, "unique-indexes");
    if (indexes == nullptr)
        return true;
    // The columns are complete at this point, which readIndexes needs in order to resolve each
    // idx.
    if (!readIndexes(indexes, table))
        return false;
    xmlNodePtr partitions = replyxml::child(tableInfo, "partitions");
    return partitions == nullptr || readTablePartitions(partitions, table);
}

// Merges each partitions/partition-info into the caller's DeltaInfo that has the same
// partition-id, taking only the attributes present. A partition-info without partition-id stops at
// once with false. An id that matches no entry is logged, makes the result false and is skipped,
// so the remaining entries are still merged.
bool MetaResult::getPartitions(std::vector<DeltaInfo>& partitions)
{
    xmlNodePtr list = XMLUTL_findChild(imp().root(), "/partitions");
    if (list == nullptr) {
        Logger::log(logger, Logger::Error, 0, "getPartitions(). 'partitions' element missing");
        return false;
    }
    bool result = true;
    for (xmlNodePtr node = list->children; node != nullptr; node = node->next) {
        if (!isElement(node, "partition-info"))
            continue;
        const char* id = attr(node, "partition-id");
        if (id == nullptr) {
            Logger::log(logger, Logger::Error, 0,
                        "getPartitions(). 'partitions/partition-info[@partition-id]' missing");
            return false;
        }
        const int32_t partitionId = std::atoi(id);
        DeltaInfo* delta = nullptr;
        // Only the first entry with the id is updated; a later entry with the same id is never
        // touched.
        for (DeltaInfo& candidate : partitions)
            if (candidate.getPartitionId() == partitionId) {
                delta = &candidate;
                break;
            }
        if (delta == nullptr) {
            Logger::log(logger, Logger::Error, 0, "getPartitions(). partition-id %d is not a partition of the table",
                        partitionId);
            result = false;
            continue;
        }
        // When two partition-info elements share an id, the later one's present attributes
        // overwrite the earlier one's.
        if (const char* v = attr(node, "name"))
            delta->setName(v);
        if (const char* v = attr(node, "physical-name"))
            delta->setPhysicalName(v);
        if (const char* v = attr(node, "timestamp"))
            delta->setTimestamp(v);
        if (const char* v = attr(node, "change-id"))
            delta->setChangeId(v);
        // Counters absent from the reply keep the values already in the entry.
        delta->setRowsSkipped(readInt64(node, "rows-skipped", delta->getRowsSkipped()));
        delta->setRowsProcessed(readInt64(node, "rows-processed", delta->getRowsProcessed()));
        delta->setBlocksSkipped(readInt64(node, "blocks-skipped", delta->getBlocksSkipped()));
        if (const char* v = attr(node, "partition-creation-id"))
            delta->setPartitionCreationId(v);
        if (const char* v = attr(node, "starting-key"))
            delta->setStartingKey(v);
    }
    return result;
}

// The copy shares its body with constStats, because MetaStats copies share one body, so every
// value set here reaches the caller's object.
bool MetaResult::getStats(const MetaStats& constStats)
{
    MetaStats stats(constStats);
    xmlNodePtr node = XMLUTL_findChild(imp().root(), "/stats");
    if (node == nullptr) {
        Logger::log(logger, Logger::Error, 0, "getStats(). 'stats' element missing");
        // A reply without stats zeroes the counters but keeps the side flag, and still returns
        // true after the log line.
        stats.clear();
        return true;
    }
    stats.setRows(readInt64(node, "rows", stats.getRows()));
    stats.setRb(readInt64(node, "rb", stats.getRb()));
    stats.setRhb(readInt64(node, "rhb", stats.getRhb()));
    stats.setRowsSkipped(readInt64(node, "rows-skipped", stats.getRowsSkipped()));
    stats.setBlocksSkipped(readInt64(node, "blocks-skipped", stats.getBlocksSkipped()));
    // ipc and timings are optional children, and each absent attribute keeps the value the stats
    // already held.
    if (xmlNodePtr ipc = replyxml::child(node, "ipc")) {
        // rcnt and wcnt are 32-bit and are read through atoi, unlike the 64-bit values around
        // them.
        stats.setIpcRcnt(readInt32(ipc, "rcnt", stats.getIpcRcnt()));
        stats.setIpcRb(readInt64(ipc, "rb", stats.getIpcRb()));
        stats.setIpcRcb(readInt64(ipc, "rcb", stats.getIpcRcb()));
        stats.setIpcWcnt(readInt32(ipc, "wcnt", stats.getIpcWcnt()));
        stats.setIpcWb(readInt64(ipc, "wb", stats.getIpcWb()));
        stats.setIpcWcb(readInt64(ipc, "wcb", stats.getIpcWcb()));
    }
    if (xmlNodePtr timings = replyxml::child(node, "timings")) {
        stats.setRhfcnt(readInt64(timings, "rhfcnt", stats.getRhfcnt()));
        stats.setRhft(readInt64(timings, "rhft", stats.getRhft()));
        stats.setIpccnt(readInt64(timings, "ipccnt", stats.getIpccnt()));
        stats.setIpct(readInt64(timings, "ipct", stats.getIpct()));
        stats.setFrcnt(readInt64(timings, "frcnt", stats.getFrcnt()));
        stats.setFrt(readInt64(timings, "frt", stats.getFrt()));
        stats.setTotcnt(readInt64(timings, "totcnt", stats.getTotcnt()));
        stats.setTott(readInt64(timings, "tott", stats.getTott()));
    }
    return true;
}
