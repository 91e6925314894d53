// Inserter, updater and deleter: each renders itself for the connection's
// dialect and runs through the connection.
#include "platform/db/RWDBConnection.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBUpdater.h"
#include "platform/db/detail/DatabaseImpl.h"

template <class Derived> RWDBResult rwdb::Writer<Derived>::execute(RWDBConnection& connection) const
{
    // Renders with the connection's dialect, not the writer's own, then runs the statement on that
    // connection.
    return connection.run(static_cast<const Derived&>(*this).render(connection.dialect()));
}

// The writer's own dialect, or the fallback one when it was made without one.
template <class Derived> std::string rwdb::Writer<Derived>::asString(bool verbose) const
{
    return asString(dialect_ ? *dialect_ : *rwdb::fallbackDialect(), verbose);
}

// The SQL text; with verbose, the bound values listed after it.
template <class Derived> std::string rwdb::Writer<Derived>::asString(const DBDialect& dialect, bool verbose) const
{
    rwdb::Rendered r = static_cast<const Derived&>(*this).render(dialect);
    return verbose ? r.verbose() : r.sql;
}

// Explicit instantiations for the three writers, matching the extern template declarations such as
// the one in RWDBUpdater.h, so these members are compiled here.
template class rwdb::Writer<RWDBInserter>;
template class rwdb::Writer<RWDBUpdater>;
template class rwdb::Writer<RWDBDeleter>;

namespace {

// A statement that is not run: the writer was used wrongly.
rwdb::Rendered invalidUsage(const std::string& text)
{
    // Only the status is set; sql and params stay empty.
    rwdb::Rendered r;
    r.status = RWDBStatus(RWDBStatus::invalidUsage, text);
    return r;
}

} // namespace

RWDBInserter::RWDBInserter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table,
                           std::vector<std::string> columns)
    : Writer(std::move(dialect), std::move(table)), columns_(std::move(columns))
{ }

RWDBInserter& RWDBInserter::set(const std::string& column, const RWDBExpr& value)
{
    // Setting a column again replaces its value in place, so the column keeps the position of its
    // first set: set A, set B, set A gives columns A, B with A's latest value.
    for (auto& v : values_)
        if (v.first == column) {
            v.second = value.node();
            return *this;
        }
    values_.emplace_back(column, value.node());
    return *this;
}

rwdb::Rendered RWDBInserter::render(const DBDialect& dialect) const
{
    if (!table_)
        return invalidUsage("Inserter has no table");
    std::vector<std::string> cols;
    std::vector<rwdb::ExprPtr> vals;
    // Without a column list, the columns follow the order of values_.
    if (columns_.empty()) {
        for (auto& v : values_) {
            cols.push_back(v.first);
            vals.push_back(v.second);
        }
    } else {
        // With a list, every set column must appear in it and every listed column needs a value;
        // the output follows the list order, so columns {A, B} with B set before A renders "(A,
        // B)".
        for (auto& v : values_) {
            bool declared = false;
            for (auto& c : columns_)
                declared = declared || c == v.first;
            if (!declared)
                return invalidUsage("Inserter column " + v.first + " is not in its column list");
        }
        for (auto& c : columns_) {
            rwdb::ExprPtr val;
            for (auto& v : values_)
                if (v.first == c)
                    val = v.second;
            if (!val)
                return invalidUsage("No value for inserter column " + c);
            cols.push_back(c);
            vals.push_back(val);
        }
    }
    // An empty set of columns still reaches the renderer, which records "Inserter has no columns".
    return rwdb::Renderer(dialect).insert(*table_, cols, vals);
}

RWDBUpdater::RWDBUpdater(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table)
    : Writer(std::move(dialect), std::move(table))
{ }

RWDBUpdater& RWDBUpdater::operator<<(const RWDBAssignment& a)
{
    // Assignments are kept in order and a repeated column is not merged; each becomes its own "COL
    // = ..." entry.
    assignments_.push_back(a);
    return *this;
}

RWDBUpdater& RWDBUpdater::set(const std::string& column, const RWDBExpr& value)
{
    return *this << RWDBAssignment(column, value);
}

RWDBUpdater& RWDBUpdater::where(const RWDBCriterion& condition)
{
    // Replaces any earlier condition.
    where_ = condition;
    return *this;
}

rwdb::Rendered RWDBUpdater::render(const DBDialect& dialect) const
{
    if (!table_)
        return invalidUsage("Updater has no table");
    std::vector<std::string> cols;
    std::vector<rwdb::ExprPtr> vals;
    for (auto& a : assignments_) {
        cols.push_back(a.column());
        vals.push_back(a.value().node());
    }
    // When where_ has no node, no WHERE is written and the update covers every row.
    return rwdb::Renderer(dialect).update(*table_, cols, vals, where_.node());
}

RWDBDeleter::RWDBDeleter(std::shared_ptr<const DBDialect> dialect, rwdb::TableRefPtr table)
    : Writer(std::move(dialect), std::move(table))
{ }

RWDBDeleter& RWDBDeleter::where(const RWDBCriterion& condition)
{
    where_ = condition;
    return *this;
}

rwdb::Rendered RWDBDeleter::render(const DBDialect& dialect) const
{
    if (!table_)
        return invalidUsage("Deleter has no table");
    // As with the updater, a deleter without a condition node renders a DELETE of the whole table.
    return rwdb::Renderer(dialect).remove(*table_, where_.node());
}
