#pragma once
// A value expression of a statement: a column of a table reference, a bound
// value, a function of the database (COUNT, MAX, trailing trim, current
// date-time, current or system user), arithmetic, or a scalar sub-select.
// Literal values always become bound parameters, never statement text.
#include <string>
#include <vector>

#include "platform/db/RWDBValue.h"
#include "platform/db/detail/Nodes.h"

class RWDBCriterion;
class RWDBSelector;

class RWDBExpr {
public:
    RWDBExpr(); // NULL value
    RWDBExpr(const RWDBValue& v);
    RWDBExpr(int v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(long v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(long long v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(unsigned v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(unsigned long v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(unsigned long long v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(double v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(const char* v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(const std::string& v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(const RWDBDateTime& v) : RWDBExpr(RWDBValue(v)) { }
    RWDBExpr(const RWDateTime& v) : RWDBExpr(RWDBValue(v)) { }
    // Scalar sub-select: the selector's one column of its one row.
    explicit RWDBExpr(const RWDBSelector& scalar);
    explicit RWDBExpr(rwdb::ExprPtr node, std::string alias = {});

    // The same expression, read back under this name in a select list.
    RWDBExpr as(const std::string& alias) const;
    const std::string& alias() const { return alias_; }

    RWDBCriterion isNull() const;
    RWDBCriterion isNotNull() const;
    RWDBCriterion in(const RWDBSelector& subSelect) const;
    RWDBCriterion in(const std::vector<RWDBValue>& values) const;

    const rwdb::ExprPtr& node() const { return node_; }

private:
    rwdb::ExprPtr node_;
    std::string alias_;
};

RWDBExpr operator+(const RWDBExpr& a, const RWDBExpr& b);
RWDBExpr operator-(const RWDBExpr& a, const RWDBExpr& b);
RWDBExpr operator*(const RWDBExpr& a, const RWDBExpr& b);
RWDBExpr operator/(const RWDBExpr& a, const RWDBExpr& b);
