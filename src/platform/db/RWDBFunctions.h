#pragma once
// Functions and values of the database itself, rendered per dialect.
#include "platform/db/RWDBExpr.h"

RWDBExpr rwdbTrimTrailing(const RWDBExpr& e); // trailing blanks removed
RWDBExpr rwdbCount(const RWDBExpr& e); // COUNT(e)
RWDBExpr rwdbCount(); // COUNT(*)
RWDBExpr rwdbMax(const RWDBExpr& e);
RWDBExpr rwdbMin(const RWDBExpr& e);
RWDBExpr rwdbSum(const RWDBExpr& e);
RWDBExpr rwdbSystemDateTime(); // the database's current date-time (UTC, milliseconds)
RWDBExpr rwdbCurrentUser();
RWDBExpr rwdbSystemUser();
