#include "app/korvessa2_0/compare/HashColumns.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/kit/RWBodyBase.h"

// The body keeps a column-value locator of its own with one slot per table
// column (slot = column id), so that parseRow walks the image with the same
// bounds-checked walk as the row comparator. Only hash columns map to their
// slot; every other id, the row hash included, is passed over.
class HashColumnsImp : public RWBodyBase {
public:
    HashColumnsImp() { reset(0); }

    void reset(int columnCount)
    {
        map.assign(static_cast<size_t>(columnCount) + 1, -1);
        values.assign(static_cast<size_t>(columnCount) + 1, C_ColumnValue{nullptr, 0, 0, -1});
        types.assign(static_cast<size_t>(columnCount) + 1, 0);
        names.clear();
        compareTypes.clear();
        locator.count = columnCount;
        locator.sourceColumnCount = columnCount;
        locator.targetColumnCount = columnCount;
        locator.sourceMap = map.data();
        locator.targetMap = map.data();
        locator.sourceValues = values.data();
        locator.targetValues = values.data();
        locator.compareTypes = types.data();
        locator.rowHashSlot = -1;
    }

    std::vector<int> map;
    std::vector<C_ColumnValue> values;
    std::vector<int> types;
    std::vector<std::pair<std::string, int32_t>> names;
    std::vector<int32_t> compareTypes;
    C_ColumnLocator locator;
};

HashColumns::HashColumns() : RWHandleBase(new HashColumnsImp())
{ }
HashColumns::HashColumns(const HashColumns& other) : RWHandleBase(other)
{ }
HashColumns& HashColumns::operator=(const HashColumns& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
HashColumns::~HashColumns() = default;

HashColumnsImp& HashColumns::imp() const
{
    return static_cast<HashColumnsImp&>(body());
}

void HashColumns::build(const TableInfo& table, bool isSource, const QVComparePair& pair)
{
    build(table, isSource, pair.getHashColumnPairs());
}

void HashColumns::build(const TableInfo& table, bool isSource, const QVColumnPairs& hashPairs)
{
    HashColumnsImp& h = imp();
    const std::vector<ColumnInfo>& columns = table.getColumns();
    const int columnCount = static_cast<int>(columns.size());
    h.reset(columnCount);
    std::map<std::string, ColumnInfo> byName;
    for (const ColumnInfo& column : columns)
        byName.emplace(column.getName(), column);
    for (const QVColumnPair& pair : hashPairs) {
        const std::string name = (isSource ? pair.getSrc() : pair.getTarg()).getName();
        auto it = byName.find(name);
        if (it == byName.end())
            continue;
        // The value's column id in a row image is the column's position in
        // the table; the rowIndex is its comparison slot (none for a hash
        // column) and names no value.
        const int32_t rowIndex = it->second.getPosition();
        if (rowIndex < 0 || rowIndex >= columnCount)
            continue;
        h.map[rowIndex] = rowIndex;
        h.values[rowIndex] = C_ColumnValue{nullptr, 0, 0, rowIndex};
        h.names.emplace_back(name, rowIndex);
        h.compareTypes.push_back(it->second.getCompareType());
    }
}

bool HashColumns::parseRow(const void* row, int length)
{
    HashColumnsImp& h = imp();
    return COLCMP_loadRows(&h.locator, row, length, nullptr, 0, COLCMP_SOURCE);
}

size_t HashColumns::size() const
{
    return imp().names.size();
}

const C_ColumnValue* HashColumns::getValue(size_t i) const
{
    const HashColumnsImp& h = imp();
    if (i >= h.names.size())
        return nullptr;
    const int32_t rowIndex = h.names[i].second;
    if (h.map[rowIndex] < 0)
        return nullptr;
    return &h.values[rowIndex];
}

std::string HashColumns::getName(size_t i) const
{
    const HashColumnsImp& h = imp();
    return i < h.names.size() ? h.names[i].first : std::string();
}

int32_t HashColumns::getCompareType(size_t i) const
{
    const HashColumnsImp& h = imp();
    return i < h.compareTypes.size() ? h.compareTypes[i] : 0;
}
