// Locating one row image's values, inline: COLCMP_loadRows calls it per side,
// and a per-row loop that locates one side (the stream's key order check) uses
// it without a call per row. The row image and the rules are colcmp.h's.
#ifndef KORVESSA_COLCMP_IMAGE_H
#define KORVESSA_COLCMP_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "app/korvessa/colcmp.h"

inline uint16_t COLCMP_loadU16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline void COLCMP_resetSide(C_ColumnValue* values, int count)
{
    for (int i = 0; i < count; ++i) {
        values[i].data = nullptr;
        values[i].length = COLCMP_NO_VALUE;
    }
}

// Locates one side's values into values (count slots; map gives each column
// number below columnCount its slot or -1). Every count, list and value is
// checked against the image's length before it is read; a malformed image
// leaves the side reset and answers false. A null row is no error.
inline bool COLCMP_loadSide(const int* map, int columnCount, C_ColumnValue* values, int count, int rowHashSlot,
                            const unsigned char* row, int length)
{
    COLCMP_resetSide(values, count);
    if (row == nullptr)
        return true;
    if (length < 2)
        return false;
    const size_t size = static_cast<size_t>(length);
    const size_t n = COLCMP_loadU16(row);
    const size_t header = 2 + 4 * n;
    if (header > size)
        return false;
    const unsigned char* columns = row + 2;
    const unsigned char* lengths = columns + 2 * n;
    size_t position = header;
    for (size_t i = 0; i < n; ++i) {
        const int column = static_cast<int16_t>(COLCMP_loadU16(columns + 2 * i));
        const int valueLength = static_cast<int16_t>(COLCMP_loadU16(lengths + 2 * i));
        if (valueLength < 0 && valueLength != COLCMP_NULL_LENGTH) {
            COLCMP_resetSide(values, count);
            return false;
        }
        if (valueLength > 0 && static_cast<size_t>(valueLength) > size - position) {
            COLCMP_resetSide(values, count);
            return false;
        }
        int slot = -1;
        if (column == COLCMP_ROW_HASH_COLUMN && rowHashSlot >= 0)
            slot = rowHashSlot;
        else if (column >= 0 && column < columnCount)
            slot = map[column];
        // Columns outside the map and columns that are not compared are passed over.
        if (slot >= 0 && slot < count) {
            values[slot].data = valueLength > 0 ? row + position : nullptr;
            values[slot].length = valueLength;
        }
        if (valueLength > 0)
            position += static_cast<size_t>(valueLength);
    }
    return true;
}

#endif
