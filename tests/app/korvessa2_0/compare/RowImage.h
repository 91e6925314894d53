/*
 * Lays values out as a row image: a 16-bit big-endian count, then every column id, then every
 * length, then the bytes of the non-null values back to back. The id and length lists keep the
 * caller's order. doubleBytes and floatBytes give the big-endian bit pattern of a value, ready to
 * use as a column's bytes.
 */
#pragma once
// Builds row images as agents send them, for the comparison tests.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa/colcmp.h"

struct RowValue {
    int column; // column id (COLCMP_ROW_HASH_COLUMN for the row hash)
    // When true, the length list carries COLCMP_NULL_LENGTH and no bytes are appended.
    bool null;
    std::string bytes; // ignored for a null
};

inline RowValue value(int column, std::string bytes)
{
    return RowValue{column, false, std::move(bytes)};
}
inline RowValue nullValue(int column)
{
    return RowValue{column, true, std::string()};
}

inline std::vector<unsigned char> rowImage(const std::vector<RowValue>& values)
{
    std::vector<unsigned char> out;
    // Keeps only the low 16 bits, so an id, length or count above 0xFFFF wraps.
    auto put16 = [&out](int v) {
        out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        out.push_back(static_cast<unsigned char>(v & 0xFF));
    };
    // Example: {value(1,"k"), nullValue(2)} gives 00 02, 00 01 00 02, 00 01 then
    // COLCMP_NULL_LENGTH, then 'k'.
    put16(static_cast<int>(values.size()));
    for (const RowValue& v : values)
        put16(v.column);
    for (const RowValue& v : values)
        put16(v.null ? COLCMP_NULL_LENGTH : static_cast<int>(v.bytes.size()));
    for (const RowValue& v : values)
        if (!v.null)
            out.insert(out.end(), v.bytes.begin(), v.bytes.end());
    return out;
}

// Big-endian IEEE 754 bytes of a double or a float.
inline std::string doubleBytes(double d)
{
    uint64_t bits;
    static_assert(sizeof(bits) == sizeof(d), "64-bit double");
    // Copies the bits rather than casting the pointer, so no aliasing rule is broken.
    __builtin_memcpy(&bits, &d, sizeof(bits));
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(bits >> (56 - 8 * i));
    return out;
}

inline std::string floatBytes(float f)
{
    uint32_t bits;
    static_assert(sizeof(bits) == sizeof(f), "32-bit float");
    __builtin_memcpy(&bits, &f, sizeof(bits));
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(bits >> (24 - 8 * i));
    return out;
}
