#pragma once
// A named column of one table reference, taken with RWDBTable::operator[].
#include <string>

#include "platform/db/RWDBExpr.h"

class RWDBAssignment;

class RWDBColumn : public RWDBExpr {
public:
    RWDBColumn(rwdb::TableRefPtr table, const std::string& name);

    const std::string& name() const { return name_; }
    // "COL = expression" for an updater.
    RWDBAssignment assign(const RWDBExpr& value) const;

private:
    std::string name_;
};
