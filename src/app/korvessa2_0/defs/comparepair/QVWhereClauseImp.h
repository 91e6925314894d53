/*
 * Holds the predicate and name shared by the QVWhereClause copies; only that friend class touches
 * them, and both start empty.
 */
#pragma once
// Body of a QVWhereClause.
#include <string>

#include "app/korvessa2_0/defs/comparepair/QVWhereClause.h"
#include "platform/kit/RWBodyBase.h"

class QVWhereClauseImp : public RWBodyBase {
public:
    QVWhereClauseImp() = default;
    ~QVWhereClauseImp() override;

private:
    friend class QVWhereClause;

    std::string whereClause_;
    std::string name_;
};
