/*
 * Turns the statement trees into SQL text with "?" placeholders and a matching list of bound
 * values, asking the dialect for quoting and for dialect-specific functions. One Renderer carries
 * state through a statement: aliases_ gives each table reference one name, params_ collects values
 * in placeholder order, scope_ holds the tables of enclosing levels, and error_ keeps the first
 * problem. select, insert, update and remove build text through expr and crit, then finish packs
 * text, values and status. The callers shown make a new Renderer for each statement.
 */
#include "platform/db/detail/Renderer.h"

#include <cctype>

namespace rwdb {

std::string itemName(const SelectItem& item)
{
    if (!item.alias.empty())
        return item.alias;
    if (item.expr && item.expr->kind == ExprNode::Column)
        return item.expr->name;
    return {};
}

bool isPlainIdentifier(const std::string& name)
{
    // Accepts 1 to 128 characters, a letter or underscore first, then letters, digits, "_" or "$":
    // "ORDER_2" passes, "2x" and "a-b" fail.
    if (name.empty() || name.size() > 128)
        return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'))
            return false;
    return true;
}

std::string Rendered::verbose() const
{
    if (params.empty())
        return sql;
    // With params 5 and "a", this appends " -- bound: (5, 'a')"; secret values appear as "*****".
    std::string out = sql + " -- bound: (";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i)
            out += ", ";
        out += params[i].traceText();
    }
    return out + ")";
}

std::string Renderer::ident(const std::string& name)
{
    if (!isPlainIdentifier(name)) {
        // Only the first bad name is kept. "?" is returned in its place so the text can still be
        // built, and finish turns the message into an invalidIdentifier status.
        if (error_.empty())
            error_ = "Invalid identifier '" + name + "'";
        return "?";
    }
    return d_.quote(name);
}

std::string Renderer::aliasOf(const TableRef* t)
{
    auto it = aliases_.find(t);
    if (it != aliases_.end())
        return it->second;
    // Names follow the first request: the first reference asked for is t1, the next t2, and asking
    // again returns the stored name, also in sub-selects and unions.
    std::string a = "t" + std::to_string(aliases_.size() + 1);
    aliases_[t] = a;
    return a;
}

Rendered Renderer::finish(std::string sql)
{
    Rendered r;
    // Any recorded error, including an empty select list or missing columns, is reported with the
    // invalidIdentifier code.
    if (!error_.empty()) {
        r.status = RWDBStatus(RWDBStatus::invalidIdentifier, error_);
    }
    r.sql = std::move(sql);
    r.params = std::move(params_);
    // A moved-from vector is left unspecified; clearing it makes the next statement start with no
    // values.
    params_.clear();
    return r;
}

// Table references used directly by a select (its list, condition and order),
// not those inside its sub-selects.
void Renderer::collectExpr(const ExprNode& e, std::vector<TableRefPtr>& out) const
{
    // References are compared by pointer, so each is listed once however often it is used. Only
    // args are followed, so the tables of a SubSelect node are not gathered.
    if (e.kind == ExprNode::Column && e.table) {
        for (auto& t : out)
            if (t.get() == e.table.get())
                return;
        out.push_back(e.table);
    }
    for (auto& a : e.args)
        if (a)
            collectExpr(*a, out);
}

// The sub-selects of Exists and InSelect are not entered; only the compared expressions and the
// nested And, Or and Not parts are.
void Renderer::collectCrit(const CritNode& c, std::vector<TableRefPtr>& out) const
{
    if (c.left)
        collectExpr(*c.left, out);
    if (c.right)
        collectExpr(*c.right, out);
    if (c.a)
        collectCrit(*c.a, out);
    if (c.b)
        collectCrit(*c.b, out);
}

void Renderer::collect(const SelectData& s, std::vector<TableRefPtr>& out) const
{
    for (auto& i : s.items)
        collectExpr(*i.expr, out);
    if (s.where)
        collectCrit(*s.where, out);
    for (auto& o : s.order)
        collectExpr(*o.expr, out);
}

void Renderer::collectFrom(const FromNode& f, std::vector<const TableRef*>& out) const
{
    if (f.kind == FromNode::Table) {
        out.push_back(f.table.get());
        return;
    }
    collectFrom(*f.left, out);
    collectFrom(*f.right, out);
}

std::string Renderer::from(const FromNode& f)
{
    if (f.kind == FromNode::Table)
        return ident(f.table->name) + " " + aliasOf(f.table.get());
    std::string out = from(*f.left);
    out += f.kind == FromNode::InnerJoin ? " INNER JOIN " : " LEFT OUTER JOIN ";
    out += from(*f.right);
    if (f.on) {
        out += " ON ";
        out += crit(*f.on);
    }
    return out;
}

std::string Renderer::selectText(const SelectData& s)
{
    // FROM first, so that every reference of this level has its name before
    // the select list and the sub-selects are written.
    std::vector<const TableRef*> explicitTables;
    for (auto& f : s.from)
        collectFrom(*f, explicitTables);
    std::set<const TableRef*> covered(explicitTables.begin(), explicitTables.end());
    std::vector<TableRefPtr> used;
    collect(s, used);
    std::vector<const TableRef*> implicitTables;
    // A table that is used but is neither in this FROM nor in an enclosing level is added here;
    // one from an enclosing level stays out, so the sub-select refers to the outer row.
    for (auto& t : used)
        if (!covered.count(t.get()) && !scope_.count(t.get()))
            implicitTables.push_back(t.get());

    // Names in join order: explicit entries first.
    std::vector<std::string> fromParts;
    // This level's tables stay in scope_ while its list, condition and order are written, so
    // sub-selects inside them skip these tables. saved is restored before the unions, so a union
    // branch lists its own tables.
    std::set<const TableRef*> saved = scope_;
    for (const TableRef* t : covered)
        scope_.insert(t);
    for (const TableRef* t : implicitTables)
        scope_.insert(t);
    // Naming explicit tables first numbers them in FROM order: FROM a, b with an implicit c gives
    // a t1, b t2, c t3, unless a reference was already named earlier in the statement.
    for (const TableRef* t : explicitTables)
        aliasOf(t);
    for (const TableRef* t : implicitTables)
        aliasOf(t);

    std::string out = s.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (i)
            out += ", ";
        out += expr(*s.items[i].expr);
        if (!s.items[i].alias.empty())
            out += " AS " + ident(s.items[i].alias); // no values
    }
    // An empty list still renders "SELECT " and records an error for the status.
    if (s.items.empty()) {
        if (error_.empty())
            error_ = "Select list is empty";
    }
    for (auto& f : s.from)
        fromParts.push_back(from(*f));
    for (const TableRef* t : implicitTables)
        fromParts.push_back(ident(t->name) + " " + aliasOf(t));
    if (!fromParts.empty()) {
        out += " FROM ";
        for (size_t i = 0; i < fromParts.size(); ++i) {
            if (i)
                out += ", ";
            out += fromParts[i];
        }
    }
    if (s.where) {
        out += " WHERE ";
        out += crit(*s.where);
    }
    for (size_t i = 0; i < s.order.size(); ++i) {
        out += i ? ", " : " ORDER BY ";
        out += expr(*s.order[i].expr);
        if (s.order[i].descending)
            out += " DESC";
    }
    scope_ = saved;
    for (auto& u : s.unions) {
        out += " UNION ";
        out += selectText(*u);
    }
    return out;
}

std::string Renderer::expr(const ExprNode& e)
{
    switch (e.kind) {
    case ExprNode::Column:
        // Columns of the insert, update or delete target, and columns of no table, are written
        // bare; all others get their table's alias.
        if (!e.table || e.table.get() == unqualified_)
            return ident(e.name);
        return aliasOf(e.table.get()) + "." + ident(e.name);
    case ExprNode::Value:
        // Each literal becomes a "?", and its value is appended to params_ at this point, which
        // fixes the binding order.
        params_.push_back(e.value);
        return "?";
    case ExprNode::Binary: {
        // Placeholders must come in the order their values were pushed: every
        // part is rendered in its own statement, left to right.
        std::string l = expr(*e.args[0]);
        std::string r = expr(*e.args[1]);
        return "(" + l + " " + e.name + " " + r + ")";
    }
    case ExprNode::SubSelect:
        return "(" + selectText(*e.select) + ")";
    case ExprNode::Function:
        switch (e.func) {
        case Func::TrimTrailing:
            return d_.trimTrailing(expr(*e.args[0]));
        case Func::Count:
            return "COUNT(" + expr(*e.args[0]) + ")";
        case Func::CountAll:
            return "COUNT(*)";
        case Func::Max:
            return "MAX(" + expr(*e.args[0]) + ")";
        case Func::Min:
            return "MIN(" + expr(*e.args[0]) + ")";
        case Func::Sum:
            return "SUM(" + expr(*e.args[0]) + ")";
        case Func::SystemDateTime:
            return d_.systemDateTime();
        case Func::CurrentUser:
            // The dialect receives params_ so it can bind values of its own for this function.
            return d_.currentUser(params_);
        case Func::SystemUser:
            return d_.systemUser(params_);
        }
    }
    return "?";
}

std::string Renderer::crit(const CritNode& c)
{
    switch (c.kind) {
    case CritNode::Compare: {
        // Left and right are written in separate statements, as in Binary, so their values enter
        // params_ left to right.
        std::string l = expr(*c.left);
        std::string r = expr(*c.right);
        return l + " " + c.op + " " + r;
    }
    case CritNode::And:
    case CritNode::Or: {
        std::string l = crit(*c.a);
        std::string r = crit(*c.b);
        return "(" + l + (c.kind == CritNode::And ? " AND " : " OR ") + r + ")";
    }
    case CritNode::Not:
        // A negated Exists is written directly as NOT EXISTS (...) rather than wrapped in NOT
        // (...).
        if (c.a->kind == CritNode::Exists)
            return "NOT EXISTS (" + selectText(*c.a->select) + ")";
        return "NOT (" + crit(*c.a) + ")";
    case CritNode::IsNull:
        return expr(*c.left) + " IS NULL";
    case CritNode::IsNotNull:
        return expr(*c.left) + " IS NOT NULL";
    case CritNode::Exists:
        return "EXISTS (" + selectText(*c.select) + ")";
    case CritNode::InSelect: {
        std::string l = expr(*c.left);
        return l + " IN (" + selectText(*c.select) + ")";
    }
    case CritNode::InList: {
        // An empty list renders the always-false "1 = 0", binds no values and leaves the left
        // expression unwritten.
        if (c.values.empty())
            return "1 = 0";
        std::string out = expr(*c.left) + " IN (";
        for (size_t i = 0; i < c.values.size(); ++i) {
            params_.push_back(c.values[i]);
            out += i ? ", ?" : "?";
        }
        return out + ")";
    }
    }
    return "";
}

Rendered Renderer::select(const SelectData& s)
{
    return finish(selectText(s));
}

Rendered Renderer::insert(const TableRef& table, const std::vector<std::string>& columns,
                          const std::vector<ExprPtr>& values)
{
    // The target is marked unqualified and put in scope, so its columns print without an alias and
    // sub-selects in the values or condition do not list it again.
    unqualified_ = &table;
    scope_.insert(&table);
    std::string out = "INSERT INTO " + ident(table.name) + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        out += (i ? ", " : "") + ident(columns[i]);
    out += ") VALUES (";
    for (size_t i = 0; i < values.size(); ++i) {
        out += i ? ", " : "";
        out += expr(*values[i]);
    }
    if (columns.empty() && error_.empty())
        error_ = "Inserter has no columns";
    return finish(out + ")");
}

Rendered Renderer::update(const TableRef& table, const std::vector<std::string>& columns,
                          const std::vector<ExprPtr>& values, const CritPtr& where)
{
    unqualified_ = &table;
    scope_.insert(&table);
    std::string out = "UPDATE " + ident(table.name) + " SET ";
    // values[i] is read for each column, so values must be at least as long as columns;
    // RWDBUpdater fills both from the same assignments.
    for (size_t i = 0; i < columns.size(); ++i) {
        out += (i ? ", " : "") + ident(columns[i]) + " = ";
        out += expr(*values[i]);
    }
    if (columns.empty() && error_.empty())
        error_ = "Updater has no assignments";
    if (where) {
        out += " WHERE ";
        out += crit(*where);
    }
    return finish(out);
}

Rendered Renderer::remove(const TableRef& table, const CritPtr& where)
{
    unqualified_ = &table;
    scope_.insert(&table);
    std::string out = "DELETE FROM " + ident(table.name);
    if (where) {
        out += " WHERE ";
        out += crit(*where);
    }
    return finish(out);
}

} // namespace rwdb
