#pragma once
// What one statement gave back: its status and, for a query, every row
// (results are always read completely before the statement ends, so that a
// connection can run the next statement while rows are still being handled).
#include <string>
#include <vector>

#include "platform/db/RWDBStatus.h"
#include "platform/db/RWDBValue.h"

struct RWDBResult {
    RWDBStatus status;
    bool hasTable = false; // the statement produced a result table
    std::vector<std::string> columns;
    std::vector<std::vector<RWDBValue>> rows;
    long long rowsAffected = 0;
};
