#include "app/korvessa2_0/defs/format/DatatypeNumber.h"

#include <map>

namespace {

// Built on first use; the initialiser below makes that first use happen
// during static initialisation, so the table never changes once main runs.
// Some names are spelled as the agents send them: "BINARY DOUBLE" with a
// blank, and asterisks standing for blanks in "LONG*RAW" and
// "TIMESTAMP*WITH*TIME*ZONE". Numbers below 3000 are JDBC type codes.
const std::map<std::string, int32_t>& table()
{
    static const std::map<std::string, int32_t> numbers = {
        {"BINARY DOUBLE", 8},  {"BINARY_FLOAT", 8},
        {"BLOB", 2004},        {"CHAR", 12},
        {"CLOB", 2005},        {"DATE", 93},
        {"DATETIME", 93},      {"DECIMAL", 2},
        {"FLOAT", 2},          {"FLOAT32", 3006},
        {"FLOAT64", 3006},     {"INTEGER16", 2},
        {"INTEGER32", 2},      {"INTEGER64", 2},
        {"INTERVAL", 3005},    {"INTERVAL_DS", 3005},
        {"INTERVAL_YM", 3005}, {"LONG", 2005},
        {"LONG*RAW", 2004},    {"NUMBER", 2},
        {"RAW", -2},           {"REAL", 2},
        {"ROWID", -2},         {"SYS.XMLTYPE", 2005},
        {"TIMESTAMP", 93},     {"TIMESTAMP*WITH*TIME*ZONE", 3004},
        {"UDT", -2},           {"UROWID", -2},
        {"VARCHAR", 12},       {"VARCHAR2", 3001},
    };
    return numbers;
}

[[maybe_unused]] const bool kTableBuilt = !table().empty();

} // namespace

int32_t getDatatypeNumber(const std::string& name)
{
    const auto& numbers = table();
    auto it = numbers.find(name);
    return it == numbers.end() ? kUnknownDatatypeNumber : it->second;
}
