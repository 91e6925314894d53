// Column-value comparison.
#include "app/korvessa/colcmp.h"

#include <cmath>
#include <cstring>

#include "app/korvessa/colcmp_image.h"
#include "qvlib/qvstd/numcnv.h"

namespace {

// Assembles four bytes as a big-endian unsigned value, the byte order of every integer in a row
// image; for example, the bytes 00 00 01 02 give 258.
inline uint32_t loadU32(const unsigned char* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline uint64_t loadU64(const unsigned char* p)
{
    // The first four bytes become the high 32 bits and the next four the low 32 bits, so eight
    // bytes are read in big-endian order.
    return (static_cast<uint64_t>(loadU32(p)) << 32) | loadU32(p + 4);
}

// A null or absent value; negative lengths other than the null marker never
// come out of loading, and are taken as null rather than read.
inline bool isNull(int length)
{
    return length < 0 || length == COLCMP_NO_VALUE;
}

// Total order of doubles: -0 equals 0, NaNs equal each other and sort last.
inline int compareDoubles(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // This point is reached only when a or b is NaN, since the three tests above decide every pair
    // of numbers, including -0 against 0.
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA && nanB)
        return 0;
    // Exactly one side is NaN here, and that side sorts after every number: a NaN source answers 1
    // and a NaN target answers -1.
    return nanA ? 1 : -1;
}

inline int compareBytes(const unsigned char* a, int lengthA, const unsigned char* b, int lengthB)
{
    // Compares the bytes of the shorter length first. If that prefix is equal, the shorter value
    // sorts first: "ab" against "abc" gives -1.
    const int common = lengthA < lengthB ? lengthA : lengthB;
    const int r = std::memcmp(a, b, static_cast<size_t>(common));
    if (r != 0)
        return r < 0 ? -1 : 1;
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

} // namespace

bool COLCMP_loadRows(C_ColumnLocator* locator, const void* sourceRow, int sourceLength, const void* targetRow,
                     int targetLength, int sides)
{
    if (locator == nullptr)
        return false;
    bool sound = true;
    // Each load call comes before "&& sound", so a named side is always reset or located even when
    // the other side has already failed.
    if (sides & COLCMP_SOURCE)
        sound = COLCMP_loadSide(locator->sourceMap, locator->sourceColumnCount, locator->sourceValues, locator->count,
                                locator->rowHashSlot, static_cast<const unsigned char*>(sourceRow), sourceLength) &&
                sound;
    if (sides & COLCMP_TARGET)
        sound = COLCMP_loadSide(locator->targetMap, locator->targetColumnCount, locator->targetValues, locator->count,
                                locator->rowHashSlot, static_cast<const unsigned char*>(targetRow), targetLength) &&
                sound;
    return sound;
}

int COLCMP_compareColumn(const C_ColumnLocator* locator, int slot, int nullsHigh)
{
    if (locator == nullptr || slot < 0 || slot >= locator->count)
        return 0;
    const C_ColumnValue& a = locator->sourceValues[slot];
    const C_ColumnValue& b = locator->targetValues[slot];
    const bool nullA = isNull(a.length);
    const bool nullB = isNull(b.length);
    // Null and absent lengths both become COLCMP_NULL_LENGTH, so COLCMP_NO_VALUE is never used as
    // a byte count below.
    const int lengthA = nullA ? COLCMP_NULL_LENGTH : a.length;
    const int lengthB = nullB ? COLCMP_NULL_LENGTH : b.length;
    int type = locator->compareTypes[slot];

    // Two empty values are equal whatever the type. One empty value and one null value differ
    // unless the slot's type is COLCMP_TYPE_STRING_EMPTY_NULL.
    if (lengthA == 0 && lengthB == 0)
        return 0;
    if (nullA || nullB) {
        if (nullA && nullB)
            return 0;
        // An empty value equals a null one only for this type.
        if ((lengthA == 0 || lengthB == 0) && type == COLCMP_TYPE_STRING_EMPTY_NULL)
            return 0;
        // By default a null sorts first. A null source against the target "x" gives -1, and with
        // nullsHigh it gives 1.
        const int r = nullA ? -1 : 1;
        return nullsHigh ? -r : r;
    }
    // Neither value is null here, and an empty value sorts before any non-empty one, whatever the
    // type.
    if (lengthA == 0 || lengthB == 0)
        return lengthA == 0 ? -1 : 1;

    // A binary float is read only when both lengths are equal and are 4 or 8. For example, 4 bytes
    // against 8 falls back to a byte comparison.
    if (type == COLCMP_TYPE_BINARY_FLOAT && (lengthA != lengthB || (lengthA != 4 && lengthA != 8)))
        type = COLCMP_TYPE_BYTE;
    // Identical bytes are equal for every type, so the typed comparisons below run only on values
    // that differ.
    if (lengthA == lengthB && std::memcmp(a.data, b.data, static_cast<size_t>(lengthA)) == 0)
        return 0;

    switch (type) {
    case COLCMP_TYPE_DECIMAL:
        return NUMCNV_compare_numeric(reinterpret_cast<const char*>(a.data), lengthA,
                                      reinterpret_cast<const char*>(b.data), lengthB);
    case COLCMP_TYPE_FLOAT:
        return NUMCNV_compare_float(reinterpret_cast<const char*>(a.data), lengthA,
                                    reinterpret_cast<const char*>(b.data), lengthB);
    case COLCMP_TYPE_BINARY_FLOAT:
        // Both lengths are equal and are 4 or 8 by the check above, so a length of 8 here means
        // both values are doubles.
        if (lengthA == 8)
            return compareDoubles(COLCMP_getDouble(a.data, 8), COLCMP_getDouble(b.data, 8));
        return compareDoubles(COLCMP_getFloat(a.data, 4), COLCMP_getFloat(b.data, 4));
    default:
        return compareBytes(a.data, lengthA, b.data, lengthB);
    }
}

int COLCMP_compareRows(const C_ColumnLocator* locator, unsigned char* isKey, int nullsHigh)
{
    if (locator != nullptr) {
        // Slots are taken in the locator's order, so an earlier slot decides before a later one,
        // whatever their columns.
        for (int slot = 0; slot < locator->count; ++slot) {
            const int r = COLCMP_compareColumn(locator, slot, nullsHigh);
            if (r != 0) {
                if (isKey != nullptr)
                    *isKey = locator->sourceValues[slot].isKey;
                return r;
            }
        }
    }
    if (isKey != nullptr)
        *isKey = 0;
    return 0;
}

float COLCMP_getFloat(const void* bytes, int /*length*/)
{
    // Only the first four bytes are read, so the caller must supply at least four. The bits are
    // copied into the float rather than cast, which reinterprets them without aliasing.
    const uint32_t bits = loadU32(static_cast<const unsigned char*>(bytes));
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

double COLCMP_getDouble(const void* bytes, int /*length*/)
{
    const uint64_t bits = loadU64(static_cast<const unsigned char*>(bytes));
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
