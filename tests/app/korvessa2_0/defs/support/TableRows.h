#pragma once
// The rows of a repository table as texts, for tests that check what a
// definition wrote. "NULL" stands for a database NULL.
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"

namespace korvtest {

using Rows = std::vector<std::vector<std::string>>;

// The columns of every row where `column` equals id (all rows when column is
// empty), ordered by the order columns.
inline Rows tableRows(Persistence& p, const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<std::string>& order = {}, const std::string& column = "", int id = 0)
{
    DBConnection c(p);
    RWDBTable t = c.table(table);
    RWDBSelector s = c.selector();
    for (const std::string& name : columns)
        s << t[name];
    if (!column.empty())
        s.where(t[column] == id);
    for (const std::string& name : order)
        s.orderBy(t[name]);
    DBSelectorReader r = c.reader(s);
    Rows out;
    while (c.fetch(r) > 0) {
        std::vector<std::string> row;
        for (const std::string& name : columns)
            row.push_back(r[name].isNull() ? "NULL" : r[name].asString());
        out.push_back(row);
    }
    return out;
}

// The single value of a one-column, one-row select.
inline std::string tableValue(Persistence& p, const std::string& table, const std::string& column,
                              const std::string& where = "", int id = 0)
{
    Rows r = tableRows(p, table, {column}, {}, where, id);
    return r.size() == 1 ? r[0][0] : "rows: " + std::to_string(r.size());
}

} // namespace korvtest
