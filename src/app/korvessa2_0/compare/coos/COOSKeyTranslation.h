#pragma once
// Before a row image of one side goes to the other side's agent, its column
// numbers must name that other side's columns. A row image starts with a
// big-endian 16-bit count n and n big-endian 16-bit column numbers (ordinals
// of the side's table description); each number except 2002 (the row hash)
// is replaced, in place, by the other side's ordinal of the same comparator
// slot, or 0xFFFF when the column has no slot or the number lies beyond the
// side's column list. The rest of the image is not touched.
//
// The two ordinal maps are built once from the comparator; translate then
// walks the image without allocating. One thread at a time.
#include <cstdint>
#include <vector>

#include "app/korvessa/colcmp.h"

class COOSKeyTranslation {
public:
    COOSKeyTranslation() = default;
    explicit COOSKeyTranslation(const C_ColumnLocator& locator);

    // False, with the image untouched, when its count, column numbers and
    // value lengths do not fit its length.
    bool translate(unsigned char* image, int32_t length, bool fromSource) const;

private:
    std::vector<uint16_t> sourceToTarget_; // by source ordinal
    std::vector<uint16_t> targetToSource_; // by target ordinal
};
