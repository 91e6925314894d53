#pragma once
// A condition of a statement (WHERE, ON): comparisons, AND / OR / NOT, NULL
// tests, EXISTS and IN over sub-selects, IN over a value list. An empty
// criterion means "no condition" and vanishes when combined with AND or OR.
#include "platform/db/RWDBExpr.h"

class RWDBCriterion {
public:
    RWDBCriterion() = default;
    explicit RWDBCriterion(rwdb::CritPtr node) : node_(std::move(node)) { }

    bool isEmpty() const { return !node_; }
    const rwdb::CritPtr& node() const { return node_; }

private:
    rwdb::CritPtr node_;
};

RWDBCriterion operator==(const RWDBExpr& a, const RWDBExpr& b);
RWDBCriterion operator!=(const RWDBExpr& a, const RWDBExpr& b);
RWDBCriterion operator<(const RWDBExpr& a, const RWDBExpr& b);
RWDBCriterion operator<=(const RWDBExpr& a, const RWDBExpr& b);
RWDBCriterion operator>(const RWDBExpr& a, const RWDBExpr& b);
RWDBCriterion operator>=(const RWDBExpr& a, const RWDBExpr& b);

RWDBCriterion operator&&(const RWDBCriterion& a, const RWDBCriterion& b);
RWDBCriterion operator||(const RWDBCriterion& a, const RWDBCriterion& b);
RWDBCriterion operator!(const RWDBCriterion& a);

// EXISTS (sub-select); NOT EXISTS is !rwdbExists(...).
RWDBCriterion rwdbExists(const RWDBSelector& subSelect);
