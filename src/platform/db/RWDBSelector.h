#pragma once
// A SELECT statement: select list (columns and expressions, each read back
// under its column name or alias), DISTINCT, table list (explicit tables and
// joins; tables used in the list or condition but not listed are added, and a
// sub-select leaves out the tables of the statements around it), WHERE,
// ORDER BY and UNION. A selector is a value: copies are independent.
#include <memory>
#include <string>
#include <vector>

#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBJoin.h"
#include "platform/db/RWDBStatus.h"
#include "platform/db/detail/Nodes.h"

class DBDialect;
class RWDBConnection;
class RWDBReader;
class RWDBCursor;

class RWDBSelector {
public:
    RWDBSelector();
    explicit RWDBSelector(std::shared_ptr<const DBDialect> dialect);

    RWDBSelector& operator<<(const RWDBExpr& item);
    RWDBSelector& distinct(bool on = true);
    RWDBSelector& from(const RWDBTable& table);
    RWDBSelector& from(const RWDBJoin& join);
    RWDBSelector& where(const RWDBCriterion& condition);
    RWDBCriterion where() const;
    RWDBSelector& orderBy(const RWDBExpr& e);
    RWDBSelector& orderByDescending(const RWDBExpr& e);
    // UNION (duplicates dropped) with another selector of the same columns.
    RWDBSelector& addUnion(const RWDBSelector& other);

    // Names under which the result columns are read (alias, else column name).
    std::vector<std::string> columnNames() const;

    // The statement in the database's dialect with "?" placeholders; verbose adds
    // the bound values (secrets masked).
    std::string asString(bool verbose = false) const;
    std::string asString(const DBDialect& dialect, bool verbose = false) const;

    // Runs the statement on the connection and holds all its rows.
    RWDBReader reader(const RWDBConnection& connection) const;
    RWDBCursor cursor(const RWDBConnection& connection) const;

    rwdb::SelectPtr snapshot() const;

private:
    std::shared_ptr<const DBDialect> dialect_;
    rwdb::SelectData data_;
};
