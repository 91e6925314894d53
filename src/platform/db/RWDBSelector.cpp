/*
 * Collects the parts of one SELECT into a SelectData value and hands it to the Renderer, either
 * for text (asString) or to run on a connection (reader, cursor). Each builder call appends to or
 * replaces one field of data_ and returns the selector for chaining. Nothing is checked while
 * building; an empty select list or a bad identifier only shows up in the rendered status.
 */
#include "platform/db/RWDBSelector.h"

#include "platform/db/RWDBConnection.h"
#include "platform/db/RWDBCursor.h"
#include "platform/db/RWDBReader.h"
#include "platform/db/detail/DatabaseImpl.h"
#include "platform/db/detail/Renderer.h"

RWDBSelector::RWDBSelector() : dialect_(rwdb::fallbackDialect())
{ }
// A null dialect falls back to the shared fallback one, so dialect_ is never null and asString can
// always dereference it.
RWDBSelector::RWDBSelector(std::shared_ptr<const DBDialect> dialect)
    : dialect_(dialect ? std::move(dialect) : rwdb::fallbackDialect())
{ }

RWDBSelector& RWDBSelector::operator<<(const RWDBExpr& item)
{
    data_.items.push_back({item.node(), item.alias()});
    return *this;
}

RWDBSelector& RWDBSelector::distinct(bool on)
{
    data_.distinct = on;
    return *this;
}

RWDBSelector& RWDBSelector::from(const RWDBTable& table)
{
    auto n = std::make_shared<rwdb::FromNode>();
    n->table = table.ref();
    data_.from.push_back(n);
    return *this;
}

RWDBSelector& RWDBSelector::from(const RWDBJoin& join)
{
    data_.from.push_back(join.node());
    return *this;
}

// Replaces any earlier condition rather than joining it with AND.
RWDBSelector& RWDBSelector::where(const RWDBCriterion& condition)
{
    data_.where = condition.node();
    return *this;
}

RWDBCriterion RWDBSelector::where() const
{
    return RWDBCriterion(data_.where);
}

RWDBSelector& RWDBSelector::orderBy(const RWDBExpr& e)
{
    data_.order.push_back({e.node(), false});
    return *this;
}

RWDBSelector& RWDBSelector::orderByDescending(const RWDBExpr& e)
{
    data_.order.push_back({e.node(), true});
    return *this;
}

RWDBSelector& RWDBSelector::addUnion(const RWDBSelector& other)
{
    // The other selector's state is copied at this point, so later changes to it do not reach this
    // union.
    data_.unions.push_back(other.snapshot());
    return *this;
}

std::vector<std::string> RWDBSelector::columnNames() const
{
    std::vector<std::string> names;
    for (auto& i : data_.items)
        names.push_back(rwdb::itemName(i));
    return names;
}

std::string RWDBSelector::asString(bool verbose) const
{
    return asString(*dialect_, verbose);
}

std::string RWDBSelector::asString(const DBDialect& dialect, bool verbose) const
{
    rwdb::Rendered r = rwdb::Renderer(dialect).select(data_);
    return verbose ? r.verbose() : r.sql;
}

rwdb::SelectPtr RWDBSelector::snapshot() const
{
    return std::make_shared<rwdb::SelectData>(data_);
}

RWDBReader RWDBSelector::reader(const RWDBConnection& connection) const
{
    RWDBConnection c(connection);
    // Rendered with the connection's dialect, not with dialect_, so the selector's own dialect
    // only affects asString.
    auto result = std::make_shared<RWDBResult>(c.run(rwdb::Renderer(c.dialect()).select(data_)));
    return RWDBReader(result, RWDBSchema(columnNames()));
}

RWDBCursor RWDBSelector::cursor(const RWDBConnection& connection) const
{
    RWDBConnection c(connection);
    auto result = std::make_shared<RWDBResult>(c.run(rwdb::Renderer(c.dialect()).select(data_)));
    return RWDBCursor(result, RWDBSchema(columnNames()));
}
