#pragma once
// The service's error and phrase codes: for every code 1-232 that has a name,
// its name (without the "qv" prefix of the enumerator), its message format (a
// printf format; an English label for phrase codes) and the kinds of its
// parameters. The enumeration qv__ErrorCode of the service description is
// generated from this table; 0 (qvErrMIN, qvNoError) and 233 (qvErrMAX) are the
// enumeration's bounds and not codes of the table.

#include <cstddef>

// How one parameter is taken from an argument list and formatted.
struct ErrorParamKind {
    int flags; // bit 1: a field width comes first; bit 2: a precision
    int type; // 1-14, see ErrorParamType
    const char* format; // printf format of this one parameter
};

// Argument kinds of ErrorParamKind::type.
enum ErrorParamType {
    kParamInt64 = 1,
    kParamUInt64 = 2,
    kParamInt32 = 3,
    kParamUInt32 = 4,
    kParamInt16 = 5,
    kParamUInt16 = 6,
    kParamInt8 = 7,
    kParamUInt8 = 8,
    kParamString = 9,
    kParamPointer = 10,
    kParamDouble = 11,
    kParamLongDouble = 12,
    kParamIntPtr = 13,
    kParamUIntPtr = 14,
};

struct ErrorCodeEntry {
    int code;
    const char* name; // "ErrStillReferenced"; wire text "qv" + name
    const char* messageFormat; // error message format, or a phrase's label
    const ErrorParamKind* params;
    int paramCount;
    bool isPhrase; // a label of the settings description
};

// Lowest and highest value of qv__ErrorCode (its range markers).
constexpr int kErrorCodeMin = 0;
constexpr int kErrorCodeMax = 233;

// All entries in ascending code order.
const ErrorCodeEntry* errorCodeEntries();
std::size_t errorCodeEntryCount();

// The entry of a code, or null for codes without a name (0, 140-142, 233, and
// anything outside 1-232).
const ErrorCodeEntry* findErrorCodeEntry(int code);
