// Column-value comparison: locates the compared values of a source and a target
// row image and compares them slot by slot. The merge's key order, the confirm
// step, the external sort's order and the stand-in agent's order check all rest
// on COLCMP_compareRows, so one comparator serves them all.
//
// Row image, as agents send it (all integers big-endian):
//   count            unsigned 16 bits: n, the number of values
//   column numbers   n x signed 16 bits: the column's position in its table, or
//                    COLCMP_ROW_HASH_COLUMN for the row hash
//   lengths          n x signed 16 bits: 1..32767 bytes, 0 empty, -32768 null
//   values           the values of positive length, concatenated in order
//
// Contract:
// - COLCMP_loadRows reads only inside the given lengths and copies nothing: the
//   slots point into the row images, which must stay in place while their slots
//   are compared. An image that runs past its length or holds a negative length
//   other than -32768 is malformed: its side stays reset and the call answers
//   false. The caller reports that; it never compares a malformed pair.
// - A slot the loaded image did not supply (length COLCMP_NO_VALUE) compares
//   as a null value; its address is never read.
// - No function allocates, locks or logs: they run once per row pair of the
//   merge and many times per row in the external sort. A locator belongs to
//   one thread at a time (loading writes its value arrays).
#ifndef KORVESSA_COLCMP_H
#define KORVESSA_COLCMP_H

#include <cstdint>

// The length of a slot that no loaded row supplied.
enum : int32_t { COLCMP_NO_VALUE = 2147483647 };
// The length that marks a null value in a row image.
enum : int32_t { COLCMP_NULL_LENGTH = -32768 };
// The column number of the row hash in a row image.
enum : int32_t { COLCMP_ROW_HASH_COLUMN = 2002 };

// How one slot's values compare.
enum : int32_t {
    COLCMP_TYPE_BYTE = 0, // bytes, then length
    COLCMP_TYPE_DECIMAL = 1, // decimal text by value
    COLCMP_TYPE_FLOAT = 2, // floating-point text by value
    COLCMP_TYPE_BINARY_FLOAT = 3, // big-endian IEEE 754, 4 or 8 bytes
    COLCMP_TYPE_STRING_EMPTY_NULL = 4 // bytes; an empty value equals a null one
};

// Which rows COLCMP_loadRows locates.
enum : int { COLCMP_SOURCE = 1, COLCMP_TARGET = 2, COLCMP_BOTH = 3 };

// One value located in a row image.
struct C_ColumnValue {
    const unsigned char* data; // first byte; null for a null, empty or absent value
    int length; // as in the row image; COLCMP_NO_VALUE when absent
    unsigned char isKey; // the slot belongs to a key column
    int column; // the column's position in its table; -1 for the row hash
};

// What the row comparator needs to find and compare the values of two rows.
// Built and freed by the comparison engine.
struct C_ColumnLocator {
    int count; // comparison slots
    int sourceColumnCount;
    int targetColumnCount;
    int* sourceMap; // per source column: its slot, or -1
    int* targetMap; // per target column; may be sourceMap
    C_ColumnValue* sourceValues; // per slot
    C_ColumnValue* targetValues; // per slot
    int* compareTypes; // per slot
    int rowHashSlot; // slot of column 2002, or -1
};

// Locates the values of the rows that sides names (COLCMP_SOURCE,
// COLCMP_TARGET or both). Every slot of a named side is reset first; a null row
// leaves its side reset and is no error. Returns false when a named side's image
// is malformed (that side stays reset), else true.
bool COLCMP_loadRows(C_ColumnLocator* locator, const void* sourceRow, int sourceLength, const void* targetRow,
                     int targetLength, int sides);

// The first non-zero COLCMP_compareColumn result over the slots in order, or 0.
// When isKey is not null it receives the deciding slot's key flag (0 when the
// rows are equal). Negative: the source row sorts first.
int COLCMP_compareRows(const C_ColumnLocator* locator, unsigned char* isKey, int nullsHigh);

// -1, 0 or 1 as the source value of the slot sorts before, with or after the
// target value. Nulls sort first, or last with nullsHigh.
int COLCMP_compareColumn(const C_ColumnLocator* locator, int slot, int nullsHigh);

// The big-endian IEEE 754 single (4 bytes) or double (8 bytes) at bytes; the
// length is not used.
float COLCMP_getFloat(const void* bytes, int length);
double COLCMP_getDouble(const void* bytes, int length);

#endif
