#pragma once
// Turns a statement tree into the dialect's SQL text with "?" placeholders and
// the list of values to bind, in placeholder order. Table references get the
// correlation names t1, t2, ... in order of appearance; a sub-select's FROM
// list holds the references it uses that no enclosing statement has, so a
// column of an outer reference makes the sub-select correlated.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/DBDialect.h"
#include "platform/db/RWDBStatus.h"
#include "platform/db/detail/Nodes.h"

namespace rwdb {

struct Rendered {
    RWDBStatus status;
    std::string sql;
    std::vector<RWDBValue> params;
    // The text with its bound values listed after it, secrets masked.
    std::string verbose() const;
};

class Renderer {
public:
    explicit Renderer(const DBDialect& dialect) : d_(dialect) { }

    Rendered select(const SelectData& s);
    Rendered insert(const TableRef& table, const std::vector<std::string>& columns, const std::vector<ExprPtr>& values);
    Rendered update(const TableRef& table, const std::vector<std::string>& columns, const std::vector<ExprPtr>& values,
                    const CritPtr& where);
    Rendered remove(const TableRef& table, const CritPtr& where);

private:
    std::string selectText(const SelectData& s);
    std::string expr(const ExprNode& e);
    std::string crit(const CritNode& c);
    std::string from(const FromNode& f);
    std::string ident(const std::string& name);
    std::string aliasOf(const TableRef* t);
    void collect(const SelectData& s, std::vector<TableRefPtr>& out) const;
    void collectExpr(const ExprNode& e, std::vector<TableRefPtr>& out) const;
    void collectCrit(const CritNode& c, std::vector<TableRefPtr>& out) const;
    void collectFrom(const FromNode& f, std::vector<const TableRef*>& out) const;
    Rendered finish(std::string sql);

    const DBDialect& d_;
    std::vector<RWDBValue> params_;
    std::map<const TableRef*, std::string> aliases_;
    std::set<const TableRef*> scope_; // references of enclosing statements
    const TableRef* unqualified_ = nullptr; // target of UPDATE / DELETE
    std::string error_;
};

bool isPlainIdentifier(const std::string& name);

} // namespace rwdb
