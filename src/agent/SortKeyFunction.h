// The SQL function korv_key(format, truncate, value): the order-preserving
// BLOB of a value encoded by a comparison format (ValueEncoder), so that ORDER
// BY and lookups follow the server's comparator for keys whose SQLite order
// differs from it. NULL for a null value and an empty string_en value; an error
// for a value the format cannot encode.
#pragma once

#include <sqlite3.h>

#include "agent/ValueEncoder.h"

bool registerSortKeyFunction(sqlite3* db);

// The value of column i of a stepped statement.
SqlValue sqlValueOf(sqlite3_stmt* stmt, int i);
