/*
 * Compares a source row with a target row slot by slot through a C_ColumnLocator that the
 * comparator builds and frees. The locator maps each table column to a slot or -1 and holds both
 * sides' slot values and each slot's compare type. A row-hash slot may follow the column slots.
 * compareRows tries the inline plain order and falls back to COLCMP_compareColumn, and the first
 * nonzero slot decides. When both sides are one table, the target map shares the source's array,
 * which freeLocator takes into account.
 */
#include "app/korvessa2_0/compare/RowComparator.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/korvessa2_0/compare/PlainOrder.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

// The most bytes of one value dumpRow writes.
constexpr int kDumpBytes = 501;

// The slot count comes from the source alone; mapSide gives -1 to any target column whose slot
// falls outside it.
int countSlots(const TableInfo& source, bool keysOnly)
{
    int count = 0;
    for (const ColumnInfo& column : source.getColumns())
        if (column.isInRow() && (!keysOnly || column.isKey()))
            ++count;
    return count;
}

// isKey is stored as 0 or 1 because compareRows copies it out as a byte flag.
void resetValue(C_ColumnValue& value, bool isKey, int column)
{
    value.data = nullptr;
    value.length = 0;
    value.isKey = isKey ? 1 : 0;
    value.column = column;
}

// Fills one side's map and values. Only slots below `columnSlots` (the slots
// before the row hash) are columns' slots: a rowIndex outside them maps to -1,
// so a table fitted to another pair can never write past the arrays.
void mapSide(const TableInfo& table, bool keysOnly, int columnSlots, int* map, C_ColumnValue* values, int* compareTypes)
{
    const std::vector<ColumnInfo>& columns = table.getColumns();
    for (size_t j = 0; j < columns.size(); ++j) {
        const ColumnInfo& column = columns[j];
        int slot = column.getRowIndex();
        // Example: with keysOnly and three key columns, columnSlots is 3, so a key column with row
        // index 5 maps to -1 and its value is never written.
        if (!column.isInRow() || (keysOnly && !column.isKey()) || slot < 0 || slot >= columnSlots)
            slot = -1;
        map[j] = slot;
        if (slot == -1)
            continue;
        resetValue(values[slot], column.isKey(), static_cast<int>(j));
        // Only the source side passes compareTypes, so each slot's compare type comes from the
        // source column.
        if (compareTypes != nullptr)
            compareTypes[slot] = column.getCompareType();
    }
}

void dumpSide(const TableInfo& table, const C_ColumnValue* values, const C_ColumnLocator* locator)
{
    const std::vector<ColumnInfo>& columns = table.getColumns();
    static const char kDigits[] = "0123456789ABCDEF";
    char hex[2 * kDumpBytes + 1];
    // Slots run up to locator->count, so the row-hash slot is dumped too, under a fixed name. A
    // slot whose column number is out of range gets an empty name.
    for (int slot = 0; slot < locator->count; ++slot) {
        const C_ColumnValue& value = values[slot];
        std::string name;
        if (slot == locator->rowHashSlot)
            name = "QVROWHASH";
        else if (value.column >= 0 && static_cast<size_t>(value.column) < columns.size())
            name = columns[value.column].getName();
        if (value.length > 0 && value.length != COLCMP_NO_VALUE && value.data != nullptr) {
            // At most kDumpBytes bytes are shown; hex holds two digits per byte plus the
            // terminator.
            const int shown = value.length < kDumpBytes ? value.length : kDumpBytes;
            for (int i = 0; i < shown; ++i) {
                hex[2 * i] = kDigits[value.data[i] >> 4];
                hex[2 * i + 1] = kDigits[value.data[i] & 0x0F];
            }
            hex[2 * shown] = '\0';
            Logger::log(logger, Logger::Info, 0, "\t%-30.30s (len=%d):  0x%s", name.c_str(), value.length, hex);
        } else if (value.length == COLCMP_NULL_LENGTH) {
            Logger::log(logger, Logger::Info, 0, "\t%-30.30s (len=%d):  null", name.c_str(), 0);
        } else {
            Logger::log(logger, Logger::Info, 0, "\t%-30.30s (len=%d):", name.c_str(), 0);
        }
    }
}

// Big-endian: the first byte is the high one.
uint16_t loadU16(const unsigned char* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

} // namespace

// Returns the first nonzero slot result and sets isKey to the key flag of that slot's source
// value. With no locator or no difference it returns 0 with isKey 0.
int RowComparator::compareRows(unsigned char* isKey, bool nullsHigh) const
{
    const C_ColumnLocator* locator = locator_;
    if (locator != nullptr) {
        for (int slot = 0; slot < locator->count; ++slot) {
            const C_ColumnValue& a = locator->sourceValues[slot];
            const C_ColumnValue& b = locator->targetValues[slot];
            // The inline order answers most slots. Only kUndecided falls through to the full
            // column comparison, whose null order follows nullsHigh.
            int r = PlainOrder::compare(a, b, locator->compareTypes[slot]);
            if (r == PlainOrder::kUndecided)
                r = COLCMP_compareColumn(locator, slot, nullsHigh ? 1 : 0);
            if (r != 0) {
                if (isKey != nullptr)
                    *isKey = a.isKey;
                return r;
            }
        }
    }
    if (isKey != nullptr)
        *isKey = 0;
    return 0;
}

// True only when both tables have as many columns and each column index maps to the same slot on
// both sides. A shared map array answers without the loop. False with no locator.
bool RowComparator::identicalImagesMatch() const
{
    const C_ColumnLocator* locator = locator_;
    if (locator == nullptr || locator->sourceColumnCount != locator->targetColumnCount)
        return false;
    if (locator->sourceMap == locator->targetMap)
        return true;
    for (int j = 0; j < locator->sourceColumnCount; ++j)
        if (locator->sourceMap[j] != locator->targetMap[j])
            return false;
    return true;
}

// Checks a row image's layout: a big-endian count n, then n two-byte fields not read here, then n
// signed lengths, then the values. A null image passes. Example: n=2 needs a 10-byte header;
// lengths 3 and null need 3 more bytes, so length 13 passes and 12 fails.
bool RowComparator::wellFormed(const void* image, int length)
{
    if (image == nullptr)
        return true;
    if (length < 2)
        return false;
    const unsigned char* row = static_cast<const unsigned char*>(image);
    const size_t size = size_t(length);
    const size_t n = loadU16(row);
    const size_t header = 2 + 4 * n;
    if (header > size)
        return false;
    const unsigned char* lengths = row + 2 + 2 * n;
    size_t position = header;
    for (size_t i = 0; i < n; ++i) {
        // Lengths are signed, and the only negative one allowed is the null length, which takes no
        // bytes.
        const int valueLength = int16_t(loadU16(lengths + 2 * i));
        if (valueLength < 0 && valueLength != COLCMP_NULL_LENGTH)
            return false;
        if (valueLength > 0) {
            // The test compares against the remaining space rather than position plus length, so
            // the sum cannot overflow.
            if (size_t(valueLength) > size - position)
                return false;
            position += size_t(valueLength);
        }
    }
    return true;
}

RowComparator::RowComparator() : locator_(nullptr)
{ }

RowComparator::RowComparator(const TableInfo& source, const TableInfo& target, bool keysOnly, bool withRowHash)
    : locator_(buildLocator(source, target, keysOnly, withRowHash))
{ }

// A moved-from comparator keeps no locator. Its destructor then frees nothing, and compareRows on
// it returns 0.
RowComparator::RowComparator(RowComparator&& other) noexcept : locator_(other.locator_)
{
    other.locator_ = nullptr;
}

RowComparator& RowComparator::operator=(RowComparator&& other) noexcept
{
    // Self-move does nothing. Otherwise the old locator is freed before the other's is taken.
    if (this != &other) {
        freeLocator(locator_);
        locator_ = other.locator_;
        other.locator_ = nullptr;
    }
    return *this;
}

RowComparator::~RowComparator()
{
    freeLocator(locator_);
}

C_ColumnLocator* RowComparator::buildLocator(const TableInfo& source, const TableInfo& target, bool keysOnly,
                                             bool withRowHash)
{
    // When both sides are the same table, the target shares the source's map array.
    const bool oneTable = source == target;
    const int columnSlots = countSlots(source, keysOnly);
    // A row-hash slot is added only when all columns are compared and either the caller asks for
    // it or one of the tables has hash columns.
    const bool rowHash = !keysOnly && (withRowHash || source.hasHashColumns() || target.hasHashColumns());
    // Example: 4 in-row columns with a hash column on one side give count 5, and slot 4 is the row
    // hash.
    const int count = columnSlots + (rowHash ? 1 : 0);

    C_ColumnLocator* locator = new C_ColumnLocator();
    locator->count = count;
    locator->sourceColumnCount = static_cast<int>(source.getColumns().size());
    locator->targetColumnCount = static_cast<int>(target.getColumns().size());
    locator->sourceMap = new int[locator->sourceColumnCount + 1];
    locator->targetMap = oneTable ? locator->sourceMap : new int[locator->targetColumnCount + 1];
    locator->sourceValues = new C_ColumnValue[count + 1];
    locator->targetValues = new C_ColumnValue[count + 1];
    locator->compareTypes = new int[count + 1];
    locator->rowHashSlot = -1;
    // Every slot starts empty with no column and type 0, so slots that mapSide leaves alone still
    // hold defined values.
    for (int slot = 0; slot < count; ++slot) {
        resetValue(locator->sourceValues[slot], false, -1);
        resetValue(locator->targetValues[slot], false, -1);
        locator->compareTypes[slot] = 0;
    }

    mapSide(source, keysOnly, columnSlots, locator->sourceMap, locator->sourceValues, locator->compareTypes);
    // The target's map is the source's array when both are one table; the
    // target values still need their own key flags and column numbers.
    if (oneTable) {
        // Copying the source values gives each mapped target slot the same key flag and column
        // number.
        for (int j = 0; j < locator->sourceColumnCount; ++j) {
            const int slot = locator->sourceMap[j];
            if (slot >= 0)
                locator->targetValues[slot] = locator->sourceValues[slot];
        }
    } else {
        mapSide(target, keysOnly, columnSlots, locator->targetMap, locator->targetValues, nullptr);
    }

    // The row-hash slot is the last one. It has no column (-1) and compare type 0.
    if (rowHash) {
        const int h = count - 1;
        resetValue(locator->sourceValues[h], false, -1);
        resetValue(locator->targetValues[h], false, -1);
        locator->compareTypes[h] = 0;
        locator->rowHashSlot = h;
    }
    return locator;
}

void RowComparator::freeLocator(C_ColumnLocator* locator)
{
    if (locator == nullptr)
        return;
    // The target map is deleted only when it is not the shared source array, so a one-table
    // locator frees that array once.
    if (locator->targetMap != locator->sourceMap)
        delete[] locator->targetMap;
    delete[] locator->sourceMap;
    delete[] locator->sourceValues;
    delete[] locator->targetValues;
    delete[] locator->compareTypes;
    delete locator;
}

// sides is a bit set: COLCMP_SOURCE dumps the source values and COLCMP_TARGET the target's, and
// both may be given. A null locator writes nothing.
void RowComparator::dumpRow(const TableInfo& source, const TableInfo& target, int sides, const C_ColumnLocator* locator)
{
    if (locator == nullptr)
        return;
    if (sides & COLCMP_SOURCE)
        dumpSide(source, locator->sourceValues, locator);
    if (sides & COLCMP_TARGET)
        dumpSide(target, locator->targetValues, locator);
}
