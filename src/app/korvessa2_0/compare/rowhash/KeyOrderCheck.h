#pragma once
// Checks that one agent's row-hash blocks come in ascending key order, as the
// merge needs: a row whose key sorts before the previous row's would make the
// merge report rows as missing that are not. A key equal to the previous one
// passes: tables may hold a key more than once (NULL under a unique index),
// and keys the agent sends trimmed of trailing blanks ("a", "a ") arrive
// equal. The merge pairs such rows in the order they come, and the confirm
// step files a key it finds more than once as a duplicate.
//
// Block by block: each row is located once and compared in place with the
// row before it, and the last row of each block is copied once into a kept
// buffer to be compared with the first row of the next block. Nothing per row
// allocates, locks or logs. One thread at a time (the stream's reader).
//
// Locating a row checks its whole image: after a block passes, the rows in
// its first wellFormedBytes() bytes are known well formed, which the reader
// passes on with the block so that the merge does not check them again.
//
//   KeyOrderCheck check(tableInfo, workItem.isNullsHigh());
//   if (!check.checkBlock(data, length)) fail(check.problem());
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/engine/TableInfo.h"

class KeyOrderCheck {
public:
    // table: the side's table, fitted to the compare pair (key columns first).
    KeyOrderCheck(const TableInfo& table, bool nullsHigh);

    // The rows of a well-framed block (4-byte big-endian length, then the
    // image, repeated): false at the first row whose key sorts before the
    // previous row's, with problem() saying which. A row image that
    // cannot be read is passed over: the merge reports it as malformed.
    bool checkBlock(const unsigned char* data, int32_t length);
    // After checkBlock answered true: the offset of the length field of the
    // block's first malformed row image, or the block's length when every
    // image is well formed.
    int32_t wellFormedBytes() const { return wellFormedBytes_; }
    // "key (ID=7) after key (ID=9)".
    const std::string& problem() const { return problem_; }

private:
    // checkBlock for a table of one key column.
    bool checkBlockOneKey(C_ColumnLocator* locator, const unsigned char* data, int32_t length);
    // The order of the loaded pair (previous row on the source side), as
    // RowComparator::compareRows answers it.
    int compareLoaded(const C_ColumnLocator* locator) const;
    // Sets the problem for the loaded pair that is out of order; false.
    bool fail();
    // The key values of one side of the loaded locator, as text.
    std::string keyText(bool sourceSide) const;

    const TableInfo& table_;
    RowComparator comparator_;
    bool nullsHigh_;
    std::vector<unsigned char> last_; // the last row of the previous block
    // The previous row's values are on the locator's source side (it was read
    // and not malformed).
    bool previousLoaded_ = false;
    // With one key column: the previous row's key value, in the block or in
    // last_ (the locator's arrays are filled only to decide or describe).
    C_ColumnValue previousKey_{nullptr, COLCMP_NO_VALUE, 0, -1};
    int32_t wellFormedBytes_ = 0;
    std::string problem_;
};
