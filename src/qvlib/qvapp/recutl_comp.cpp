// Compressed records of the trail record utilities (component qvapp.util.rec):
// overlaying the items onto a full record image and back.
#include <cstring>

#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvstd/file_def.h"

namespace {

// Copies two bytes with memcpy, so item fields are read in host byte order from any alignment
// without an unaligned pointer access.
uint16_t read16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The FILE_DEF_SQL_TYPE bit decides whether an item's first field is read as a column number (SQL)
// or as a byte offset in the record (all other files).
bool isSqlTable(const file_def* table)
{
    return (table->ftype & FILE_DEF_SQL_TYPE) != 0;
}

// Calls item(header position, first field, length) for every whole item;
// false from item ends the walk.
template <typename Item> void forEachItem(const unsigned char* data, int32_t length, Item item)
{
    // A header needs four bytes, so a trailing fragment of 1 to 3 bytes is ignored. Example:
    // length 10 with a first item of n = 4 visits pos 0, then pos 8, and the loop stops because 8
    // + 4 > 10.
    for (int32_t pos = 0; pos + 4 <= length;) {
        const uint16_t first = read16(data + pos);
        const uint16_t n = read16(data + pos + 2);
        // An item whose declared length runs past `length` stops the walk before `item` is called,
        // so callbacks only see bytes inside the buffer.
        if (pos + 4 + static_cast<int32_t>(n) > length || !item(pos, first, n))
            return;
        pos += 4 + n;
    }
}

} // namespace

void qvOverlayCompFields(const void* data, int32_t length, void* record, const file_def* table, int32_t* recordLength,
                         int16_t* present)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned char* out = static_cast<unsigned char*>(record);
    // Present flags are cleared before any item is read, so only columns named by items end up
    // marked. The record length is fetch_rec_len whatever the items hold.
    if (isSqlTable(table)) {
        if (present != nullptr)
            std::memset(present, 0, sizeof(int16_t) * static_cast<size_t>(table->num_cols > 0 ? table->num_cols : 0));
        *recordLength = table->fetch_rec_len;
        forEachItem(in, length, [&](int32_t pos, uint16_t column, uint16_t n) {
            // When num_cols is not positive the bound is zero, so the first item already ends the
            // overlay.
            if (column >= static_cast<uint16_t>(table->num_cols > 0 ? table->num_cols : 0))
                return false;
            const col_def& col = table->cols[column];
            // An item must fit wholly inside the fetch image. With fetch_offset 10, n 6 and
            // fetch_rec_len 15 it is rejected, and items written before it stay in the record.
            if (col.fetch_offset < 0 || col.fetch_offset + n > table->fetch_rec_len)
                return false;
            std::memcpy(out + col.fetch_offset, in + pos + 4, n);
            if (present != nullptr)
                present[column] = 1;
            return true;
        });
        return;
    }
    // *recordLength is only ever raised, so the caller's starting value acts as a floor. Items
    // (offset 0, length 5) and (offset 20, length 4) leave it at 24 or more.
    forEachItem(in, length, [&](int32_t pos, uint16_t offset, uint16_t n) {
        std::memcpy(out + offset, in + pos + 4, n);
        if (*recordLength < offset + n)
            *recordLength = offset + n;
        return true;
    });
}

int32_t qvGetOverlayCompLength(const void* data, int32_t length, const file_def* table)
{
    if (isSqlTable(table))
        return table->fetch_rec_len;
    int32_t end = 0;
    // Uses the same rule as the non-SQL overlay, so this size can be allocated before overlaying.
    // For items (0, 5) and (20, 4) it returns 24.
    forEachItem(static_cast<const unsigned char*>(data), length, [&](int32_t, uint16_t offset, uint16_t n) {
        if (end < offset + n)
            end = offset + n;
        return true;
    });
    return end;
}

void qvRecompressEnscribe(const void* record, void* data, int32_t length)
{
    const unsigned char* full = static_cast<const unsigned char*>(record);
    unsigned char* items = static_cast<unsigned char*>(data);
    // The walk reads the item buffer's own headers and overwrites only the value bytes, so offsets
    // and lengths stay unchanged.
    forEachItem(items, length, [&](int32_t pos, uint16_t offset, uint16_t n) {
        std::memcpy(items + pos + 4, full + offset, n);
        return true;
    });
}
