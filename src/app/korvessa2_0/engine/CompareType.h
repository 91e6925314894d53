#pragma once
// How one column's values compare, and its text form in table-info replies and
// out-of-sync headers. The numbers are those of the column-value comparison
// (COLCMP_TYPE_*), which carries them per slot.
#include <cstdint>
#include <string>

enum CompareType : int32_t {
    CompareByte = 0, // "byte": bytes, then length
    CompareDecimal = 1, // "decimal": decimal number text by value
    CompareFloat = 2, // "float": floating-point number text by value
    CompareBinaryFloat = 3, // "binary-float": big-endian IEEE 754, 8 or 4 bytes
    CompareStringEmptyNull = 4 // "string-empty-null": bytes; empty equals null
};

// The text of a compare type; "byte" for any number outside 0..4.
std::string compareTypeName(int32_t type);
// The compare type of a text, compared exactly and case-sensitively; 0 for any
// other text (so "Decimal" reads as 0).
CompareType compareTypeFromName(const std::string& name);
