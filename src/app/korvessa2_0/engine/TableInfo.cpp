/*
 * Implements TableInfo, a handle whose copies share one body describing one side's table as its
 * agent reports it, and fits that table to a compare pair. load and markColumns look up the
 * table's columns by the pair's column names on this side and mark them with key, in-row, row slot
 * and compare type. The lookup maps hold ColumnInfo copies that share the columns' bodies, so the
 * marks land in the table's own column list. checkDeltaPartitions checks the agent's delta
 * partitions against those the pair recorded for this side and logs the first mismatch.
 */
#include "app/korvessa2_0/engine/TableInfo.h"

#include <map>
#include <utility>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "platform/kit/RWBodyBase.h"

class TableInfoImp : public RWBodyBase {
public:
    explicit TableInfoImp(std::string name) : name(std::move(name)) { }

    std::string name;
    bool isSql = true;
    bool unsortedOk = true;
    bool isSource = true;
    std::vector<ColumnInfo> columns;
    std::vector<IndexColumn> keyColumns;
    // Default IndexInfo: empty name, unique-key flag true.
    IndexInfo keyIndex;
    std::vector<IndexInfo> uniqueIndexes;
    bool hasHashColumns = false;
    bool deltaProcessingOk = false;
    std::vector<DeltaInfo> deltaPartitions;
};

namespace {

// A table column found by name, and whether an earlier list has claimed it.
struct NamedColumn {
    // Shares the table column's body, so setting a mark here marks the column in the table.
    ColumnInfo column;
    // Set once a list has marked the column; later lists in the same pass skip it.
    bool used;
};
using ColumnsByName = std::map<std::string, NamedColumn>;

// With duplicate names only the first column is kept, so a second column "A" is never found.
ColumnsByName byName(const std::vector<ColumnInfo>& columns)
{
    ColumnsByName map;
    for (const ColumnInfo& column : columns)
        map.emplace(column.getName(), NamedColumn{column, false});
    return map;
}

const QVColumn& sideColumn(const QVColumnPair& pair, bool isSource)
{
    return isSource ? pair.getSrc() : pair.getTarg();
}

// The table's column named by the pair's column of this side, or null.
NamedColumn* find(ColumnsByName& map, const QVColumnPair& pair, bool isSource)
{
    auto it = map.find(sideColumn(pair, isSource).getName());
    return it == map.end() ? nullptr : &it->second;
}

int32_t compareTypeOf(const QVColumnPair& pair, bool isSource)
{
    return compTypeOfFormat(sideColumn(pair, isSource).getFormat());
}

} // namespace

TableInfo::TableInfo() : RWHandleBase(new TableInfoImp(std::string()))
{ }
TableInfo::TableInfo(std::string name) : RWHandleBase(new TableInfoImp(std::move(name)))
{ }
TableInfo::TableInfo(const TableInfo& other) : RWHandleBase(other)
{ }
TableInfo& TableInfo::operator=(const TableInfo& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
TableInfo::~TableInfo() = default;

TableInfoImp& TableInfo::imp() const
{
    return static_cast<TableInfoImp&>(body());
}

void TableInfo::load(bool isSource, const QVComparePair& pair)
{
    TableInfoImp& t = imp();
    // One map serves all three passes, so a column claimed by an earlier list keeps that list's
    // marks.
    ColumnsByName map = byName(t.columns);
    const QVColumnPairs& keys = pair.getKeyColumnPairs();
    const QVColumnPairs& hashes = pair.getHashColumnPairs();
    const QVColumnPairs& compares = pair.getLiteralColumnPairs();

    // Key columns are filled from the pair only when none were set. When some were already set,
    // they are kept and load marks no column as key.
    if (t.keyColumns.empty()) {
        for (const QVColumnPair& key : keys) {
            NamedColumn* found = find(map, key, isSource);
            if (found == nullptr)
                continue;
            found->column.setKey(true);
            found->column.setCompareType(compareTypeOf(key, isSource));
            t.keyColumns.emplace_back(found->column, false);
        }
    }

    // Slots number the in-row columns: keys first, then compares, skipping hash columns. For keys
    // K1 and K2, hash H and compare C, K1 gets 0, K2 gets 1 and C gets 2.
    int32_t slot = 0;
    for (const QVColumnPair& key : keys) {
        NamedColumn* found = find(map, key, isSource);
        // A missing or already claimed column takes no slot, so the slots have no gaps.
        if (found == nullptr || found->used)
            continue;
        found->column.setRowIndex(slot++);
        found->column.setInRow(true);
        found->column.setCompareType(compareTypeOf(key, isSource));
        found->used = true;
    }

    // Set from the size of the pair's list, even if none of its columns are found.
    t.hasHashColumns = hashes.size() > 0;
    for (const QVColumnPair& hash : hashes) {
        NamedColumn* found = find(map, hash, isSource);
        if (found == nullptr || found->used)
            continue;
        // Hash columns are not carried in the row and keep their rowIndex.
        found->column.setInRow(false);
        found->column.setCompareType(compareTypeOf(hash, isSource));
        found->used = true;
    }

    for (const QVColumnPair& compare : compares) {
        NamedColumn* found = find(map, compare, isSource);
        // A compare column already marked as key or hash keeps that earlier mark.
        if (found == nullptr || found->used)
            continue;
        found->column.setInRow(true);
        found->column.setRowIndex(slot++);
        found->column.setCompareType(compareTypeOf(compare, isSource));
        found->used = true;
    }
}

// Assigns no slots; rowIndex keeps its value.
void TableInfo::markColumns(bool isSource, const QVColumnPairs& keyPairs, const QVColumnPairs& comparePairs)
{
    ColumnsByName keyMap = byName(imp().columns);
    for (const QVColumnPair& key : keyPairs) {
        NamedColumn* found = find(keyMap, key, isSource);
        if (found == nullptr || found->used)
            continue;
        found->column.setInRow(true);
        found->column.setKey(true);
        found->column.setCompareType(compareTypeOf(key, isSource));
        found->used = true;
    }
    // A fresh map clears the used flags. A column named in both lists is therefore marked key
    // first and then not key, ending with the compare pair's compare type.
    ColumnsByName compareMap = byName(imp().columns);
    for (const QVColumnPair& compare : comparePairs) {
        NamedColumn* found = find(compareMap, compare, isSource);
        if (found == nullptr || found->used)
            continue;
        found->column.setInRow(true);
        found->column.setKey(false);
        found->column.setCompareType(compareTypeOf(compare, isSource));
        found->used = true;
    }
}

bool TableInfo::checkDeltaPartitions(const QVComparePair& pair) const
{
    const TableInfoImp& t = imp();
    // With delta processing off or a run id of 0 there is nothing to check.
    if (!pair.getDeltaProcessingEnabled() || pair.getDeltaRunId() == 0)
        return true;
    const std::string pairName = pair.getName();
    // This fails before any recorded partition is looked at, even if none belongs to this side.
    if (!t.deltaProcessingOk) {
        Logger::log(logger, Logger::Error, 0, "Agent could not retrieve delta processing information");
        return false;
    }
    size_t matched = 0;
    for (const QVComparePairDeltas& recorded : pair.getDeltaPartitions()) {
        if (recorded.getSide() != t.isSource)
            continue;
        const DeltaInfo* reported = nullptr;
        for (const DeltaInfo& delta : t.deltaPartitions)
            if (delta.getPartitionId() == recorded.getPartitionId()) {
                reported = &delta;
                break;
            }
        // A recorded partition that the agent did not report is logged as a count mismatch.
        if (reported == nullptr) {
            Logger::log(logger, Logger::Error, 0, "Delta processing partition count mismatch for %s", pairName.c_str());
            return false;
        }
        ++matched;
        const std::string key = recorded.getStartingKey();
        // An empty recorded value matches any reported one; the same holds for the two names
        // below.
        if (!key.empty() && key != reported->getStartingKey()) {
            Logger::log(logger, Logger::Error, 0, "Delta partition key mismatch for %s", pairName.c_str());
            return false;
        }
        const std::string name = recorded.getPartitionName();
        if (!name.empty() && name != reported->getName()) {
            Logger::log(logger, Logger::Error, 0, "Delta partition name mismatch for %s", pairName.c_str());
            return false;
        }
        const std::string physical = recorded.getPartitionPhysicalName();
        if (!physical.empty() && physical != reported->getPhysicalName()) {
            Logger::log(logger, Logger::Error, 0, "Delta partition physical name mismatch for %s", pairName.c_str());
            return false;
        }
    }
    // With no recorded partitions for this side, the check passes whatever the agent reported.
    if (matched == 0)
        return true;
    // Every reported partition must have been matched; for example, 2 recorded and 3 reported
    // fails here.
    if (t.deltaPartitions.size() != matched) {
        Logger::log(logger, Logger::Error, 0, "Delta processing partition count mismatch for %s", pairName.c_str());
        return false;
    }
    return true;
}

std::string TableInfo::getName() const
{
    return imp().name;
}
void TableInfo::setName(std::string name)
{
    imp().name = std::move(name);
}
bool TableInfo::isSql() const
{
    return imp().isSql;
}
void TableInfo::setSql(bool isSql)
{
    imp().isSql = isSql;
}
bool TableInfo::isUnsortedOk() const
{
    return imp().unsortedOk;
}
void TableInfo::setUnsortedOk(bool unsortedOk)
{
    imp().unsortedOk = unsortedOk;
}
bool TableInfo::isSource() const
{
    return imp().isSource;
}
void TableInfo::setSource(bool isSource)
{
    imp().isSource = isSource;
}
bool TableInfo::hasHashColumns() const
{
    return imp().hasHashColumns;
}
void TableInfo::setHasHashColumns(bool has)
{
    imp().hasHashColumns = has;
}
bool TableInfo::isDeltaProcessingOk() const
{
    return imp().deltaProcessingOk;
}
void TableInfo::setDeltaProcessingOk(bool ok)
{
    imp().deltaProcessingOk = ok;
}
// Returns a modifiable reference from a const method; edits change the body that every copy
// shares.
std::vector<ColumnInfo>& TableInfo::getColumns() const
{
    return imp().columns;
}
std::vector<IndexColumn>& TableInfo::getKeyColumns() const
{
    return imp().keyColumns;
}
IndexInfo TableInfo::getKeyIndex() const
{
    return imp().keyIndex;
}
void TableInfo::setKeyIndex(const IndexInfo& index)
{
    imp().keyIndex = index;
}
std::vector<IndexInfo>& TableInfo::getUniqueIndexes() const
{
    return imp().uniqueIndexes;
}
std::vector<DeltaInfo>& TableInfo::getDeltaInfo() const
{
    return imp().deltaPartitions;
}
