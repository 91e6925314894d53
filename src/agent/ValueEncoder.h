// Canonical encoding of one database value by a comparison format, so that two
// agents reading equal values from differently typed columns send equal bytes,
// and the order-preserving sort key the agent's key order rests on.
//
// Contract: no function allocates once its output string has grown to the
// largest value seen (callers keep one string per slot and reuse it); none
// locks or logs. A value the format cannot express answers false.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "app/korvessa2_0/defs/format/QVFormat.h"

// One value as the database gave it; type is an SQLite fundamental type code.
struct SqlValue {
    int type; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    int64_t integer;
    double real;
    const char* bytes; // text or blob bytes
    int32_t length;
};

// Encodes value by format into out. isNull is set for a null value (and an
// empty string_en value); truncateSpaces right-trims blanks of string, string_en
// and clob values. False when the value cannot be encoded.
bool encodeValue(const SqlValue& value, QVFormat::Format format, bool truncateSpaces, std::string& out, bool* isNull);

// The bits a float value travels as: the double's, with -0.0 as 0.
inline uint64_t floatBits(double value)
{
    if (value == 0)
        value = 0;
    uint64_t bits;
    memcpy(&bits, &value, 8);
    return bits;
}

// Canonical decimal text of a number text ("+1.50e1" -> "15"); false when the
// text is not a number.
bool canonicalDecimal(const char* text, size_t length, std::string& out);

// Canonical decimal text of a finite double from its shortest round-trip digits.
bool canonicalDecimalOfDouble(double value, std::string& out);

// A byte string whose byte order (then length) is the comparator's order of the
// encoded values of format. Input is the encoded value.
void sortKeyOfEncoded(QVFormat::Format format, const char* encoded, size_t length, std::string& out);
