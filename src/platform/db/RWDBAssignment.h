/*
 * Holds the column name and value expression of one SET entry, moved in at construction and read
 * back through const references.
 */
#pragma once
// "column = expression" of an updater's SET list.
#include <string>

#include "platform/db/RWDBExpr.h"

class RWDBAssignment {
public:
    RWDBAssignment(std::string column, RWDBExpr value) : column_(std::move(column)), value_(std::move(value)) { }
    const std::string& column() const { return column_; }
    const RWDBExpr& value() const { return value_; }

private:
    std::string column_;
    RWDBExpr value_;
};
