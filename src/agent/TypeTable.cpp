/*
 * Maps a SQLite declared type text to one row of a fixed type table, together with the precision
 * and scale its parentheses give, and groups comparison formats into conversion groups.
 * columnTypeOf tests prefixes and substrings of the upper-cased text in a fixed order and falls
 * back to VARCHAR2. agentTypes hands out the table itself, which ends with a row whose name is
 * null.
 */
#include "agent/TypeTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

const AgentType kTypes[] = {
    {"NUMBER", 2, QVFormat::Number, false},   {"BINARY DOUBLE", 8, QVFormat::Float, false},
    {"CHAR", 12, QVFormat::String, false},    {"VARCHAR2", 3001, QVFormat::String, false},
    {"DATE", 93, QVFormat::TimeStamp, false}, {"TIMESTAMP", 93, QVFormat::TimeStamp, false},
    {"BLOB", 2004, QVFormat::Blob, true},     {"CLOB", 2005, QVFormat::Clob, true},
    {nullptr, 0, QVFormat::None, false},
};

// Indexes into kTypes: their order must stay the same as the table's rows.
enum { kNumber, kDouble, kChar, kVarchar2, kDate, kTimestamp, kBlob, kClob };

bool startsWith(const std::string& s, const char* prefix)
{
    // rfind starting at position 0 can only match at the very start of s.
    return s.rfind(prefix, 0) == 0;
}

// "(p)" or "(p, s)" after the type name; -1 where absent.
void readPrecision(const std::string& s, int32_t* precision, int32_t* scale)
{
    size_t open = s.find('(');
    if (open == std::string::npos)
        return;
    const char* p = s.c_str() + open + 1;
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    // strtol skips leading blanks itself; a missing number, or one outside 0 to 1000, leaves both
    // outputs unchanged.
    if (end == p || v < 0 || v > 1000)
        return;
    *precision = int32_t(v);
    while (*end == ' ')
        ++end;
    // Precision alone, as in "(10)", keeps scale at -1; "(10, 2)" gives precision 10 and scale 2.
    if (*end != ',')
        return;
    p = end + 1;
    v = strtol(p, &end, 10);
    if (end != p && v >= 0 && v <= 1000)
        *scale = int32_t(v);
}

} // namespace

ColumnType columnTypeOf(const std::string& declared)
{
    std::string s = declared;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    s.erase(0, s.find_first_not_of(' '));
    ColumnType t{&kTypes[kVarchar2], -1, -1};
    // DATETIME is tested before DATE, because DATE is also a prefix of it.
    if (startsWith(s, "DATETIME") || startsWith(s, "TIMESTAMP")) {
        t.type = &kTypes[kTimestamp];
    } else if (startsWith(s, "DATE")) {
        t.type = &kTypes[kDate];
    } else if (startsWith(s, "CLOB")) {
        t.type = &kTypes[kClob];
    } else if (startsWith(s, "BLOB")) {
        t.type = &kTypes[kBlob];
    } else if (s.find("INT") != std::string::npos) {
        t.type = &kTypes[kNumber];
    } else if (startsWith(s, "NUMERIC") || startsWith(s, "DECIMAL")) {
        t.type = &kTypes[kNumber];
        readPrecision(s, &t.precision, &t.scale);
    } else if (s.find("REAL") != std::string::npos || s.find("DOUB") != std::string::npos ||
               s.find("FLOA") != std::string::npos) {
        t.type = &kTypes[kDouble];
    } else if (startsWith(s, "CHAR")) {
        t.type = &kTypes[kChar];
        readPrecision(s, &t.precision, &t.scale);
        // A length in parentheses is kept as precision, and any second number is dropped.
        t.scale = -1;
    }
    // Text that no test matches, including an empty declaration, stays VARCHAR2 with precision and
    // scale -1.
    return t;
}

const AgentType* agentTypes()
{
    return kTypes;
}

QVFormat::Format conversionGroupFormat(QVFormat::Format format)
{
    switch (format) {
    case QVFormat::Number:
    case QVFormat::DecFloat:
    case QVFormat::Float:
        // The three numeric formats convert among themselves, with DecFloat as their common
        // format.
        return QVFormat::DecFloat;
    case QVFormat::String:
    case QVFormat::StringEn:
        return QVFormat::String;
    case QVFormat::Date:
    case QVFormat::DateTime:
    case QVFormat::TimeStamp:
        return QVFormat::TimeStamp;
    case QVFormat::Blob:
    case QVFormat::Binary:
        return QVFormat::Binary;
    default:
        return QVFormat::None;
    }
}
