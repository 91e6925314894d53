/*
 * Builds the shared node trees behind expressions and criteria. Each operator or function makes a
 * fresh node that points at its operands' nodes, so subtrees are shared, not copied. Arithmetic
 * makes an ExprNode::Binary carrying the operator text, comparisons make a CritNode::Compare, and
 * sub-selects store the selector's snapshot() taken at the time of the call. The logical operators
 * pass an empty criterion through instead of wrapping it.
 */
#include "platform/db/RWDBExpr.h"

#include "platform/db/RWDBColumn.h"
#include "platform/db/RWDBAssignment.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBSelector.h"

using rwdb::CritNode;
using rwdb::ExprNode;

namespace {
// Both the default NULL expression and every converted literal end up as a Value node built here.
rwdb::ExprPtr valueNode(const RWDBValue& v)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::Value;
    n->value = v;
    return n;
}

// A null arg gives a node with no arguments, which is how COUNT(*), the date-time function and the
// user functions are built.
RWDBExpr function(rwdb::Func f, const RWDBExpr* arg)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::Function;
    n->func = f;
    if (arg)
        n->args.push_back(arg->node());
    return RWDBExpr(n);
}

RWDBExpr binary(const char* op, const RWDBExpr& a, const RWDBExpr& b)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::Binary;
    n->name = op;
    // Operand order is kept, so for a - b the node's args hold a first, then b.
    n->args = {a.node(), b.node()};
    return RWDBExpr(n);
}

RWDBCriterion compare(const char* op, const RWDBExpr& a, const RWDBExpr& b)
{
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::Compare;
    n->op = op;
    n->left = a.node();
    n->right = b.node();
    return RWDBCriterion(n);
}
} // namespace

RWDBExpr::RWDBExpr() : node_(valueNode(RWDBValue()))
{ }
RWDBExpr::RWDBExpr(const RWDBValue& v) : node_(valueNode(v))
{ }
RWDBExpr::RWDBExpr(rwdb::ExprPtr node, std::string alias) : node_(std::move(node)), alias_(std::move(alias))
{ }

// The sub-select is taken from the selector once, when this expression is constructed.
RWDBExpr::RWDBExpr(const RWDBSelector& scalar)
{
    auto n = std::make_shared<ExprNode>();
    n->kind = ExprNode::SubSelect;
    n->select = scalar.snapshot();
    node_ = n;
}

RWDBExpr RWDBExpr::as(const std::string& alias) const
{
    // The alias is not part of the node, so comparisons and functions built from the aliased copy
    // ignore it.
    return RWDBExpr(node_, alias);
}

RWDBCriterion RWDBExpr::isNull() const
{
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::IsNull;
    n->left = node_;
    return RWDBCriterion(n);
}

RWDBCriterion RWDBExpr::isNotNull() const
{
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::IsNotNull;
    n->left = node_;
    return RWDBCriterion(n);
}

RWDBCriterion RWDBExpr::in(const RWDBSelector& subSelect) const
{
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::InSelect;
    n->left = node_;
    n->select = subSelect.snapshot();
    return RWDBCriterion(n);
}

RWDBCriterion RWDBExpr::in(const std::vector<RWDBValue>& values) const
{
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::InList;
    n->left = node_;
    // The vector is copied into the node, so later changes to the caller's vector do not reach the
    // criterion.
    n->values = values;
    return RWDBCriterion(n);
}

RWDBExpr operator+(const RWDBExpr& a, const RWDBExpr& b)
{
    return binary("+", a, b);
}
RWDBExpr operator-(const RWDBExpr& a, const RWDBExpr& b)
{
    return binary("-", a, b);
}
RWDBExpr operator*(const RWDBExpr& a, const RWDBExpr& b)
{
    return binary("*", a, b);
}
RWDBExpr operator/(const RWDBExpr& a, const RWDBExpr& b)
{
    return binary("/", a, b);
}

RWDBCriterion operator==(const RWDBExpr& a, const RWDBExpr& b)
{
    return compare("=", a, b);
}
RWDBCriterion operator!=(const RWDBExpr& a, const RWDBExpr& b)
{
    // Not-equal is stored as "<>", not "!=".
    return compare("<>", a, b);
}
RWDBCriterion operator<(const RWDBExpr& a, const RWDBExpr& b)
{
    return compare("<", a, b);
}
RWDBCriterion operator<=(const RWDBExpr& a, const RWDBExpr& b)
{
    return compare("<=", a, b);
}
RWDBCriterion operator>(const RWDBExpr& a, const RWDBExpr& b)
{
    return compare(">", a, b);
}
RWDBCriterion operator>=(const RWDBExpr& a, const RWDBExpr& b)
{
    return compare(">=", a, b);
}

RWDBCriterion operator&&(const RWDBCriterion& a, const RWDBCriterion& b)
{
    // An empty side is dropped: empty && c gives c, and empty && empty gives empty. A filter can
    // therefore be built by folding conditions onto an empty start.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::And;
    n->a = a.node();
    n->b = b.node();
    return RWDBCriterion(n);
}

RWDBCriterion operator||(const RWDBCriterion& a, const RWDBCriterion& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::Or;
    n->a = a.node();
    n->b = b.node();
    return RWDBCriterion(n);
}

RWDBCriterion operator!(const RWDBCriterion& a)
{
    // Negating an empty criterion leaves it empty rather than wrapping nothing in Not.
    if (a.isEmpty())
        return a;
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::Not;
    n->a = a.node();
    return RWDBCriterion(n);
}

RWDBCriterion rwdbExists(const RWDBSelector& subSelect)
{
    auto n = std::make_shared<CritNode>();
    n->kind = CritNode::Exists;
    n->select = subSelect.snapshot();
    return RWDBCriterion(n);
}

RWDBColumn::RWDBColumn(rwdb::TableRefPtr table, const std::string& name)
    : RWDBExpr([&] {
          auto n = std::make_shared<ExprNode>();
          n->kind = ExprNode::Column;
          n->table = std::move(table);
          n->name = name;
          return rwdb::ExprPtr(n);
      }()),
      name_(name)
{ }

RWDBAssignment RWDBColumn::assign(const RWDBExpr& value) const
{
    // The assignment is keyed by the bare column name, without the table reference.
    return RWDBAssignment(name_, value);
}

RWDBExpr rwdbTrimTrailing(const RWDBExpr& e)
{
    return function(rwdb::Func::TrimTrailing, &e);
}
RWDBExpr rwdbCount(const RWDBExpr& e)
{
    return function(rwdb::Func::Count, &e);
}
RWDBExpr rwdbCount()
{
    // COUNT(*) is a separate function kind, not Count with a missing argument.
    return function(rwdb::Func::CountAll, nullptr);
}
RWDBExpr rwdbMax(const RWDBExpr& e)
{
    return function(rwdb::Func::Max, &e);
}
RWDBExpr rwdbMin(const RWDBExpr& e)
{
    return function(rwdb::Func::Min, &e);
}
RWDBExpr rwdbSum(const RWDBExpr& e)
{
    return function(rwdb::Func::Sum, &e);
}
RWDBExpr rwdbSystemDateTime()
{
    return function(rwdb::Func::SystemDateTime, nullptr);
}
RWDBExpr rwdbCurrentUser()
{
    return function(rwdb::Func::CurrentUser, nullptr);
}
RWDBExpr rwdbSystemUser()
{
    return function(rwdb::Func::SystemUser, nullptr);
}
