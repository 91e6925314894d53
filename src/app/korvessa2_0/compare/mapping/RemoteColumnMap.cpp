/*
 * Keeps one table's columns in a multimap keyed by the ASCII-upper-cased name. Lookups gather
 * every case variant under that key and prefer a byte-exact name. add filters description columns
 * before entering them. Column positions come from their index in the description list.
 */
#include "app/korvessa2_0/compare/mapping/RemoteColumnMap.h"

#include <utility>

RemoteColumnMap::~RemoteColumnMap() = default;

std::string RemoteColumnMap::upperCase(const std::string& name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    // The size check short-circuits before any upper-cased copy is made. Upper-casing keeps the
    // byte count, so unequal sizes can never match.
    return a.size() == b.size() && RemoteColumnMap::upperCase(a) == RemoteColumnMap::upperCase(b);
}

void RemoteColumnMap::add(const std::vector<MetaResultObject>& columns, bool datatypeNamesOnly,
                          const QVConnection* connection)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        // The column's position is its index i in the description list, whatever columns are
        // skipped.
        SystemMappingColumn column = SystemMappingColumn::fromDescription(columns[i], static_cast<int>(i), connection);
        if (column.getDatatype().empty())
            continue;
        // A column with no format is still entered when only datatype names are compared, because
        // its datatype name is all that is matched then.
        if (column.getFormat() == QVFormat::None && !datatypeNamesOnly)
            continue;
        insert(column.getName(), column);
    }
}

RemoteColumnMap::iterator RemoteColumnMap::insert(const std::string& name, const SystemMappingColumn& column)
{
    // A multimap inserts behind the entries of an equal key, which keeps
    // same-key columns in insertion order.
    return columns_.emplace(upperCase(name), column);
}

RemoteColumnMap::iterator RemoteColumnMap::find(const std::string& name, bool exactOnly)
{
    // Every case variant of name shares the upper-cased key, so the range holds all candidates.
    std::pair<iterator, iterator> range = columns_.equal_range(upperCase(name));
    iterator nearest = columns_.end();
    for (iterator it = range.first; it != range.second; ++it) {
        if (it->second.getName() == name)
            return it;
        // Strict less-than keeps the first column met when positions tie.
        if (nearest == columns_.end() || it->second.getPosition() < nearest->second.getPosition())
            nearest = it;
    }
    return exactOnly ? columns_.end() : nearest;
}
