/*
 * Rewrites the column numbers at the head of a row image so that they name the other side's
 * columns. Two ordinal maps are built once from the comparator's slot tables. translate checks the
 * whole layout before writing anything: the count, then the column numbers, then one 16-bit length
 * per value, then the value bytes. A failed check therefore leaves the image as it was.
 */
#include "app/korvessa2_0/compare/coos/COOSKeyTranslation.h"

#include <cstddef>

namespace {

constexpr uint16_t kNoColumn = 0xFFFF;

uint16_t get16(const unsigned char* in)
{
    return uint16_t((in[0] << 8) | in[1]);
}

// For every ordinal of one side: the other side's ordinal of its slot.
std::vector<uint16_t> ordinalMap(const int* fromMap, int fromCount, const int* toMap, int toCount, int slots)
{
    // A non-positive slot count gives an empty table, so every ordinal maps to kNoColumn. When two
    // ordinals of the other side name one slot, the first one wins.
    std::vector<int> slotToOrdinal(std::size_t(slots > 0 ? slots : 0), -1);
    for (int ordinal = 0; toMap && ordinal < toCount; ++ordinal)
        if (toMap[ordinal] >= 0 && toMap[ordinal] < slots && slotToOrdinal[std::size_t(toMap[ordinal])] < 0)
            slotToOrdinal[std::size_t(toMap[ordinal])] = ordinal;
    std::vector<uint16_t> result(std::size_t(fromCount > 0 ? fromCount : 0), kNoColumn);
    for (int ordinal = 0; fromMap && ordinal < fromCount; ++ordinal) {
        const int slot = fromMap[ordinal];
        // For example, fromMap[2] = 5 and toMap[7] = 5 make result[2] = 7. A slot out of range or
        // unclaimed leaves kNoColumn.
        if (slot >= 0 && slot < slots && slotToOrdinal[std::size_t(slot)] >= 0)
            result[std::size_t(ordinal)] = uint16_t(slotToOrdinal[std::size_t(slot)]);
    }
    return result;
}

} // namespace

COOSKeyTranslation::COOSKeyTranslation(const C_ColumnLocator& locator)
    : sourceToTarget_(ordinalMap(locator.sourceMap, locator.sourceColumnCount, locator.targetMap,
                                 locator.targetColumnCount, locator.count)),
      targetToSource_(ordinalMap(locator.targetMap, locator.targetColumnCount, locator.sourceMap,
                                 locator.sourceColumnCount, locator.count))
{ }

bool COOSKeyTranslation::translate(unsigned char* image, int32_t length, bool fromSource) const
{
    if (!image || length < 2)
        return false;
    const uint32_t count = get16(image);
    // Each of the count column numbers and count value lengths takes 2 bytes: a count of 3 needs 2
    // + 12 = 14 header bytes.
    const uint64_t headerEnd = 2 + uint64_t(count) * 4;
    if (headerEnd > uint64_t(length))
        return false;
    uint64_t values = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The value lengths follow the column numbers and are read as signed. The NULL marker adds
        // no bytes, and any other negative length rejects the image.
        const int16_t valueLength = int16_t(get16(image + 2 + 2 * count + 2 * i));
        if (valueLength == COLCMP_NULL_LENGTH)
            continue;
        if (valueLength < 0)
            return false;
        values += uint64_t(valueLength);
    }
    // Sums are kept in 64 bits, so large counts or lengths cannot wrap past the int32_t length.
    if (headerEnd + values > uint64_t(length))
        return false;

    const std::vector<uint16_t>& map = fromSource ? sourceToTarget_ : targetToSource_;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char* id = image + 2 + 2 * i;
        const uint16_t column = get16(id);
        // The row-hash number is left as it is, since it names no table column.
        if (column == COLCMP_ROW_HASH_COLUMN)
            continue;
        const uint16_t other = column < map.size() ? map[column] : kNoColumn;
        id[0] = static_cast<unsigned char>(other >> 8);
        id[1] = static_cast<unsigned char>(other);
    }
    return true;
}
