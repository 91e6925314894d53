#pragma once
// Orders and compares a source row with a target row, both row images as the
// agents send them, by the compare pair's key columns, then its compare
// columns, then the row hash. The merge, the confirm step and the external
// sort all rely on its order.
//
// The comparator owns one C_ColumnLocator, the column-value comparison's
// context (app/korvessa/colcmp.h), built once from two fitted tables
// (TableInfo::load or markColumns); loadRows then only records where each
// value sits in the given images, and the compares walk plain arrays. Nothing
// here allocates, locks or logs per row (dumpRow logs, for diagnosis only).
//
// One thread at a time: loadRows writes the locator's value arrays. The row
// images must stay in place while their values are compared.
//
//   RowComparator comparator(source, target, false, false);
//   if (!comparator.loadRows(srcRow, srcLength, tgtRow, tgtLength, COLCMP_BOTH)) ...malformed...
//   unsigned char isKey;
//   int order = comparator.compareRows(&isKey, nullsHigh);
#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/engine/TableInfo.h"

class RowComparator {
public:
    // No locator: loadRows answers false, the compares answer 0.
    RowComparator();
    // Builds the locator (see buildLocator).
    RowComparator(const TableInfo& source, const TableInfo& target, bool keysOnly, bool withRowHash);
    RowComparator(RowComparator&& other) noexcept;
    RowComparator& operator=(RowComparator&& other) noexcept;
    RowComparator(const RowComparator&) = delete;
    RowComparator& operator=(const RowComparator&) = delete;
    ~RowComparator();

    // A locator over two fitted tables (the same table twice for the external
    // sort): one slot per source column carried in the row (with keysOnly, per
    // key column), at the column's rowIndex, and a last row-hash slot unless
    // keysOnly, when withRowHash is set or either table has hash columns. A
    // column whose rowIndex is not a slot of the locator is not located. Free it
    // with freeLocator.
    static C_ColumnLocator* buildLocator(const TableInfo& source, const TableInfo& target, bool keysOnly,
                                         bool withRowHash);
    static void freeLocator(C_ColumnLocator* locator);

    // Locates the values of the rows that sides names (COLCMP_SOURCE,
    // COLCMP_TARGET, COLCMP_BOTH), reading nothing outside the given lengths.
    // False when a named image is malformed (its side is then reset) or there is
    // no locator.
    bool loadRows(const void* sourceRow, int sourceLength, const void* targetRow, int targetLength, int sides)
    {
        return COLCMP_loadRows(locator_, sourceRow, sourceLength, targetRow, targetLength, sides);
    }
    // Negative when the source row sorts first, 0 when equal, positive when
    // after. isKey, when given, receives whether the deciding slot is a key
    // column's (a row missing on one side) rather than a compared value's (a
    // changed row). nullsHigh must be the ordering the agents sorted by.
    // Same answer as COLCMP_compareRows; byte values and decimal texts of
    // plain digits (the usual integer key) are compared here without a call.
    int compareRows(unsigned char* isKey, bool nullsHigh) const;
    // -1, 0 or 1 for one slot; 0 for a slot outside the locator.
    int compareColumn(int slot, bool nullsHigh) const
    {
        return COLCMP_compareColumn(locator_, slot, nullsHigh ? 1 : 0);
    }

    C_ColumnLocator* getLocator() const { return locator_; }

    // Whether two byte-identical row images always compare equal: both sides
    // map every column number to the same slot. Then a matching row needs no
    // loadRows and no compare, only wellFormed.
    bool identicalImagesMatch() const;

    // What loadRows answers for one image, without locating anything: false
    // when the image runs past length or holds a negative length other than
    // the null marker.
    static bool wellFormed(const void* row, int length);

    // Logs the located values of the sides named (bit 1 source, bit 2 target),
    // one information line per slot: the column's name ("QVROWHASH" for the row
    // hash), its length and up to 501 bytes as hexadecimal.
    static void dumpRow(const TableInfo& source, const TableInfo& target, int sides, const C_ColumnLocator* locator);

private:
    C_ColumnLocator* locator_;
};
