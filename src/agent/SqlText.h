// The SQL text of the agent's statements. Identifiers are always quoted;
// values are always bound (the only text taken from a request unquoted is the
// partition predicate, which runs on the read-only connection and must leave
// nothing behind when its one statement is prepared).
#pragma once

#include <string>

#include "agent/AgentDatabase.h"
#include "agent/RowEncoder.h"

// True when SQLite's own order of the column equals the comparator's order of
// its values encoded by format, so that ORDER BY and equality can use the
// column (and an index) directly.
bool isNativeOrder(const ColumnType& type, QVFormat::Format format, bool truncateSpaces);

// SELECT <selected columns> FROM "table"
std::string selectFrom(const TableShape& shape, const RowLayout& layout);

// One ORDER BY term for a key slot, with its null placement.
std::string orderTerm(const TableShape& shape, const RowSlot& slot, bool truncateSpaces, bool nullsHigh);

// The predicate without its leading "WHERE " (any case); unchanged without one.
std::string stripWhere(const std::string& predicate);

// True when text holds only blanks and SQL comments.
bool onlyBlanksOrComments(const char* text);
