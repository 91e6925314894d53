#pragma once
// The slot comparisons that decide most rows' order without a call: byte
// values, and decimal texts of plain digits (the usual integer key). What
// they answer is what COLCMP_compareColumn answers for the same values; any
// other pair is left to it (kUndecided). The comparator's compareRows and the
// stream's key order check, which runs once per row, use them inline.
#include <cstdint>
#include <cstring>

#include "app/korvessa/colcmp.h"

namespace PlainOrder {

// A located value that is neither null, empty nor absent.
inline bool hasBytes(const C_ColumnValue& value)
{
    return value.length > 0 && value.length != COLCMP_NO_VALUE;
}

// Not decided here: COLCMP_compareColumn decides.
constexpr int kUndecided = 2;
constexpr int kNotPlain = kUndecided;

inline bool allDigits(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (unsigned(p[i] - '0') > 9u)
            return false;
    return true;
}

// Four bytes, the first the most significant.
inline uint32_t load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap32(v);
}

// Every byte 0x30 to 0x39: its high half is 3, and stays 3 with 6 added (a
// byte above 0x39 carries into the high half; one that carries out of its
// byte has a high half other than 3 already).
inline bool eightDigits(uint64_t v)
{
    const uint64_t high = 0xF0F0F0F0F0F0F0F0ull;
    const uint64_t threes = 0x3030303030303030ull;
    return (v & high) == threes && ((v + 0x0606060606060606ull) & high) == threes;
}

// Texts of digits only, with no leading zero but in "0" itself, order as
// numbers by length first, then byte by byte: what the decimal comparison
// answers for them. Equal lengths are checked and compared in one pass.
inline int comparePlainDigits(const C_ColumnValue& a, const C_ColumnValue& b)
{
    const unsigned char* p = a.data;
    const unsigned char* q = b.data;
    if ((a.length > 1 && p[0] == '0') || (b.length > 1 && q[0] == '0'))
        return kNotPlain;
    if (a.length != b.length) {
        if (!allDigits(p, a.length) || !allDigits(q, b.length))
            return kNotPlain;
        return a.length < b.length ? -1 : 1;
    }
    if (a.length >= 4 && a.length <= 8) {
        // Four to eight digits: the first four and the last four bytes (they
        // overlap below eight) make one word per text, checked and compared
        // at once. Where the first four agree, the overlap agrees too, so the
        // words order as the texts do.
        const uint64_t x = uint64_t(load32(p)) << 32 | load32(p + a.length - 4);
        const uint64_t y = uint64_t(load32(q)) << 32 | load32(q + b.length - 4);
        if (!eightDigits(x) || !eightDigits(y))
            return kNotPlain;
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    int first = 0;
    for (int i = 0; i < a.length; ++i) {
        const unsigned x = unsigned(p[i] - '0');
        const unsigned y = unsigned(q[i] - '0');
        if (x > 9u || y > 9u)
            return kNotPlain;
        if (first == 0 && x != y)
            first = x < y ? -1 : 1;
    }
    return first;
}

inline int orderOf(int r)
{
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Bytes, then length: the byte comparison of two values with bytes.
inline int compareBytes(const C_ColumnValue& a, const C_ColumnValue& b)
{
    const int common = a.length < b.length ? a.length : b.length;
    const int r = std::memcmp(a.data, b.data, size_t(common));
    if (r != 0)
        return orderOf(r);
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// -1, 0 or 1 for two located values of one slot compared by type, or
// kUndecided when the values are not both bytes of a byte type or plain digits
// of a decimal one.
inline int compare(const C_ColumnValue& a, const C_ColumnValue& b, int type)
{
    if (!hasBytes(a) || !hasBytes(b))
        return kUndecided;
    if (type == COLCMP_TYPE_DECIMAL)
        return comparePlainDigits(a, b);
    if (type == COLCMP_TYPE_BYTE || type == COLCMP_TYPE_STRING_EMPTY_NULL)
        return compareBytes(a, b);
    return kUndecided;
}

} // namespace PlainOrder
