// The agent's one table of SQLite declared types: the datatype name and number
// it reports for a declared type, and the comparison format that number
// defaults to. Descriptions, table metadata and the type-info reply all read
// this table, so the three never disagree.
#pragma once

#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/format/QVFormat.h"

struct AgentType {
    const char* name; // datatype name as reported, e.g. "VARCHAR2"
    int32_t typenum; // datatype number
    QVFormat::Format format; // default comparison format
    bool isLob; // BLOB and CLOB
};

// One column's type as the agent reports it.
struct ColumnType {
    const AgentType* type;
    int32_t precision; // -1 when the declaration gives none
    int32_t scale; // -1 when the declaration gives none
};

// The type of a declared type text (case-insensitive, as SQLite reads it).
ColumnType columnTypeOf(const std::string& declared);

// Every type of the table, for the type-info reply; ends with a null name.
const AgentType* agentTypes();

// The default and key format of the conversions between members of one
// conversion group, or None when the format converts to nothing but itself.
QVFormat::Format conversionGroupFormat(QVFormat::Format format);
