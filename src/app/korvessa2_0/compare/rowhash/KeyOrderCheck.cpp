#include "app/korvessa2_0/compare/rowhash/KeyOrderCheck.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <utility>

#include "app/korvessa/colcmp_image.h"
#include "app/korvessa2_0/compare/PlainOrder.h"

namespace {

uint32_t readLength(const unsigned char* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// A value as the report shows it: its text when printable, else hexadecimal;
// at most 40 bytes of it.
std::string valueText(const C_ColumnValue& value)
{
    if (value.length == COLCMP_NULL_LENGTH)
        return "null";
    const int n = value.length < 40 ? (value.length > 0 ? value.length : 0) : 40;
    bool printable = true;
    for (int i = 0; i < n && value.data; ++i)
        printable = printable && std::isprint(value.data[i]);
    if (!value.data || n == 0)
        return std::string();
    if (printable)
        return std::string(reinterpret_cast<const char*>(value.data), size_t(n));
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int i = 0; i < n && i < 20; ++i) {
        text += digits[value.data[i] >> 4];
        text += digits[value.data[i] & 0xF];
    }
    return text;
}

} // namespace

int KeyOrderCheck::compareLoaded(const C_ColumnLocator* locator) const
{
    // RowComparator::compareRows, inline: it runs once per row.
    for (int slot = 0; slot < locator->count; ++slot) {
        int order =
            PlainOrder::compare(locator->sourceValues[slot], locator->targetValues[slot], locator->compareTypes[slot]);
        if (order == PlainOrder::kUndecided)
            order = COLCMP_compareColumn(locator, slot, nullsHigh_ ? 1 : 0);
        if (order != 0)
            return order;
    }
    return 0;
}

KeyOrderCheck::KeyOrderCheck(const TableInfo& table, bool nullsHigh)
    : table_(table), comparator_(table, table, true, false), nullsHigh_(nullsHigh)
{ }

bool KeyOrderCheck::checkBlock(const unsigned char* data, int32_t length)
{
    C_ColumnLocator* locator = comparator_.getLocator();
    if (locator != nullptr && locator->count == 1)
        return checkBlockOneKey(locator, data, length);
    // The previous row sits on the locator's source side. Each row is located
    // once onto the target side, compared, and then the two sides' value
    // arrays trade places: one location per row and nothing copied. Both
    // sides are one table, so their slots carry the same key flags and
    // column numbers.
    const unsigned char* previous = nullptr;
    int32_t previousLength = 0;
    int32_t at = 0;
    wellFormedBytes_ = length;
    while (length - at >= 4) {
        const int32_t rowLength = int32_t(readLength(data + at));
        const unsigned char* row = data + at + 4;
        // Locating checks the whole image as RowComparator::wellFormed does.
        // A row image that cannot be read is the merge's to report; it is
        // compared with neither neighbour.
        const bool loaded =
            locator != nullptr && COLCMP_loadSide(locator->targetMap, locator->targetColumnCount, locator->targetValues,
                                                  locator->count, locator->rowHashSlot, row, rowLength);
        if (!loaded && wellFormedBytes_ == length)
            wellFormedBytes_ = at;
        if (loaded && previousLoaded_ && compareLoaded(locator) > 0)
            return fail();
        if (locator != nullptr)
            std::swap(locator->sourceValues, locator->targetValues);
        previousLoaded_ = loaded;
        previous = row;
        previousLength = rowLength;
        at += 4 + rowLength;
    }
    // The reader counted the block's rows first: its framing is whole.
    assert(at == length);
    if (previous != nullptr) {
        // The block goes away after this call: the last row's values are
        // taken over from a copy of it.
        last_.assign(previous, previous + previousLength);
        if (previousLoaded_)
            comparator_.loadRows(last_.data(), int(last_.size()), nullptr, 0, COLCMP_SOURCE);
    }
    return true;
}

bool KeyOrderCheck::checkBlockOneKey(C_ColumnLocator* locator, const unsigned char* data, int32_t length)
{
    // What checkBlock does for any key, with the one key's value kept in
    // locals instead of the locator's arrays, which every row would otherwise
    // store to and read back.
    const int* const map = locator->targetMap;
    const int columnCount = locator->targetColumnCount;
    const int rowHashSlot = locator->rowHashSlot;
    const int type = locator->compareTypes[0];
    C_ColumnValue previous = previousKey_;
    bool previousLoaded = previousLoaded_;
    int32_t wellFormed = length;
    const unsigned char* lastRow = nullptr;
    int32_t lastLength = 0;
    int32_t at = 0;
    while (length - at >= 4) {
        const int32_t rowLength = int32_t(readLength(data + at));
        const unsigned char* row = data + at + 4;
        C_ColumnValue key = previous;
        const bool loaded = COLCMP_loadSide(map, columnCount, &key, 1, rowHashSlot, row, rowLength);
        if (!loaded && wellFormed == length)
            wellFormed = at;
        if (loaded && previousLoaded) {
            int order = PlainOrder::compare(previous, key, type);
            if (order == PlainOrder::kUndecided || order > 0) {
                // The comparator's own values decide and describe the pair.
                locator->sourceValues[0].data = previous.data;
                locator->sourceValues[0].length = previous.length;
                locator->targetValues[0].data = key.data;
                locator->targetValues[0].length = key.length;
                if (order == PlainOrder::kUndecided)
                    order = COLCMP_compareColumn(locator, 0, nullsHigh_ ? 1 : 0);
                if (order > 0)
                    return fail();
            }
        }
        previous = key;
        previousLoaded = loaded;
        lastRow = row;
        lastLength = rowLength;
        at += 4 + rowLength;
    }
    assert(at == length);
    wellFormedBytes_ = wellFormed;
    if (lastRow != nullptr) {
        // The block goes away after this call: the last key is kept in a copy
        // of its row.
        last_.assign(lastRow, lastRow + lastLength);
        if (previous.data != nullptr)
            previous.data = last_.data() + (previous.data - lastRow);
    }
    previousKey_ = previous;
    previousLoaded_ = previousLoaded;
    return true;
}

bool KeyOrderCheck::fail()
{
    problem_ = "key " + keyText(false) + " after key " + keyText(true);
    return false;
}

std::string KeyOrderCheck::keyText(bool sourceSide) const
{
    const C_ColumnLocator* locator = comparator_.getLocator();
    std::string text = "(";
    if (!locator)
        return text + ")";
    const C_ColumnValue* values = sourceSide ? locator->sourceValues : locator->targetValues;
    const std::vector<ColumnInfo>& columns = table_.getColumns();
    bool first = true;
    for (int slot = 0; slot < locator->count; ++slot) {
        const C_ColumnValue& value = values[slot];
        if (!value.isKey || value.length == COLCMP_NO_VALUE)
            continue;
        if (!first)
            text += ", ";
        first = false;
        const std::string name = value.column >= 0 && size_t(value.column) < columns.size()
                                     ? columns[size_t(value.column)].getName()
                                     : std::string("?");
        text += name + "=" + valueText(value);
    }
    return text + ")";
}
