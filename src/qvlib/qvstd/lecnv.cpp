// Byte-order conversion of trail records (component qvstd.conv.endian).
//
// Input functions swap a length or indicator first and then read it; output
// functions read it first (it is in host order) and then swap it. Every walk
// over items checks that what it touches lies inside the data it was given,
// since lengths and column numbers come from the record itself.
#include "qvlib/qvstd/lecnv.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/numcnv.h"
#include "qvlib/qvstd/tdebug.h"

// Traces the name only when UTL tracing is on. It expands to a bare if statement, so it must stand
// alone as a statement.
#define TRACE_ENTRY(name)                                                                                              \
    if (TDEBUG_on(TDEBUG_UTL))                                                                                         \
    TDEBUG_traceString(__FILE__, __LINE__, name)

namespace {

const char kComponent[] = "qvstd.conv.endian";
const char kVersion[] = "lecnv.cpp 1.0";

// In means the data arrives in the other byte order, so a length is read after its swap; Out means
// it is in host order, so it is read before the swap.
enum class Direction { In, Out };

// The largest record a compressed update of a file is laid over.
const int32_t kWorkRecordSize = 32768;

// memcpy lets p point at any byte, aligned or not.
int16_t read16(const unsigned char* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int32_t read32(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Swaps a 2-byte field and gives its value in host order.
int16_t swapRead16(unsigned char* p, Direction direction)
{
    // Kept so that Out can return the value as it stood before the swap. In: bytes 00 05 on a
    // little-endian host become 05 00, and 5 is returned.
    const int16_t before = read16(p);
    qvReverseBytes(p, 2);
    return direction == Direction::In ? read16(p) : before;
}

// These types carry a 2-byte length in front of the value, which replaces bin_len as its size.
bool isVarying(int16_t type)
{
    return type == 64 || type == 65 || type == 66 || type == 191;
}

bool isSqlTable(const file_def* table)
{
    return (table->ftype & FILE_DEF_SQL_TYPE) != 0;
}

// The size of one end of a period value and how many of its leading parts
// (4 bytes, then 2) are swapped; size 0 for a qualifier without a layout.
struct PeriodEnd {
    int size;
    int parts;
};

// Maps the qualifier pair to the layout of one end. For example, most 0 and least 6 gives 10
// bytes, of which the first 4 and the next 2 are swapped. The value holds two such ends.
PeriodEnd periodEnd(const col_def* col)
{
    const int most = col->most_sig_dt, least = col->least_sig_dt;
    if (most == 0 && least == 2)
        return {4, 1};
    if (most == 3 && least == 6)
        return {6, 1};
    if (most == 3 && least == 8)
        return {8, 1};
    if (most == 0 && least == 6)
        return {10, 2};
    if (most == 0 && least == 8)
        return {12, 2};
    return {0, 0};
}

// One column value, at most `room` bytes; false (nothing more converted) when
// the value would reach past them.
bool convertColumn(unsigned char* p, const col_def* col, Direction direction, uint32_t room)
{
    // Counts the prefix bytes (indicator, length) already taken from room.
    uint32_t used = 0;
    int16_t indicator = 0;
    // A nullable column starts with a 2-byte indicator. When that indicator is non-zero, the float
    // conversion is skipped.
    if (col->null) {
        if (room < 2)
            return false;
        indicator = swapRead16(p, direction);
        p += 2;
        used += 2;
    }
    uint32_t length = col->bin_len;
    if (isVarying(col->data_type)) {
        if (room - used < 2)
            return false;
        length = static_cast<uint16_t>(swapRead16(p, direction));
        p += 2;
        used += 2;
    }
    const bool period = qvIsPeriodColumn(col) != 0;
    const uint32_t extent = period ? 2 * static_cast<uint32_t>(periodEnd(col).size) : length;
    const bool numeric = col->data_type >= 130 && col->data_type <= 141;
    // room - used cannot wrap around, because each prefix is checked against room before it is
    // taken. For example, a nullable type 64 item of 7 bytes leaves 3 after both prefixes, so a
    // length of 5 fails. Numeric columns always need bin_len bytes.
    if (room - used < (numeric ? col->bin_len : extent))
        return false;
    // Swaps each 2-byte unit of the text. An odd length is only asserted, and its last byte is
    // left alone.
    if (qvIsNcharColumn(col)) {
        if ((length & 0x01) != 0)
            TDEBUG_assert("(len & 0x01) == 0", __FILE__, __LINE__);
        for (uint32_t i = 0; i + 1 < length; i += 2)
            std::swap(p[i], p[i + 1]);
    }
    if (numeric)
        qvReverseBytes(p, col->bin_len);
    else if (period)
        convPeriodField(p, col);
    // Types 140 and 141 are converted only on input and only when the indicator is 0, which
    // includes columns without one. This runs after their bytes have been reversed.
    if (direction == Direction::In && indicator == 0 && (col->data_type == 140 || col->data_type == 141))
        NUMCNV_tdm_float_to_ieee(p, static_cast<int32_t>(col->bin_len));
    return true;
}

// Reports the table name, its column count and the column number that fell outside it.
void raise1161(const char* function, const file_def* table, int32_t column)
{
    qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, function), 1161, QV_MSG_POST, table->tandem_file,
                   static_cast<int32_t>(table->num_cols), column);
}

// The compressed items of an SQL table in either direction. Column numbers
// must name a column; in the input direction they must also ascend, and item
// lengths must fit their columns (both only reported).
void convertItems(unsigned char* data, const file_def* table, int32_t length, Direction direction)
{
    const char* function = direction == Direction::In ? "convCompSQL" : "convCompSQLOutput";
    // Starting at -1 lets the first item name any column, including 0.
    int32_t previous = -1;
    int32_t total = 0;
    // Each item is a 2-byte column number, a 2-byte length n, then n bytes of value; a tail
    // shorter than 4 bytes is left alone.
    for (int32_t pos = 0; pos + 4 <= length;) {
        const int32_t column = swapRead16(data + pos, direction);
        if (column < 0 || column >= table->num_cols) {
            raise1161(function, table, column);
            // A bad column number stops the whole walk, because the offsets of later items can no
            // longer be trusted.
            return;
        }
        const col_def* col = &table->cols[column];
        if (direction == Direction::In && column <= previous)
            qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, function), 1164, QV_MSG_POST, table->tandem_file,
                           column, previous);
        previous = column;
        const int32_t n = static_cast<uint16_t>(swapRead16(data + pos + 2, direction));
        if (direction == Direction::In) {
            // value leaves out the null indicator. For example, a nullable type 64 column with
            // bin_len 10 and n 16 gives 14, minus 2 for the length field gives 12 > 10, so 1163 is
            // reported and the item is still converted.
            const int32_t value = n - (col->null ? 2 : 0);
            const int16_t type = col->data_type;
            const bool numericShort = type >= 130 && type <= 141 && value < static_cast<int32_t>(col->bin_len);
            const bool textLong = (type == 0 || type == 1 || type == 2 || type == 64 || type == 65 || type == 66) &&
                                  col->bin_len >= 1 &&
                                  value - (isVarying(type) ? 2 : 0) > static_cast<int32_t>(col->bin_len);
            if (numericShort || textLong)
                qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, function), 1163, QV_MSG_POST, table->tandem_file,
                               col->name != nullptr ? col->name : "", static_cast<int32_t>(col->bin_len), value);
            // total is where this item ends. For length 10 and a first item with n 8, total is 12,
            // so 1162 is raised before anything of the item is touched.
            total += n + 4;
            if (total > length) {
                // The item reaches past the data: nothing of it can be converted.
                qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, function), 1162, QV_MSG_POST, table->tandem_file,
                               length, total);
                return;
            }
        } else if (pos + 4 + n > length) {
            return;
        }
        // room is n, so a value can never be converted past its own item.
        convertColumn(data + pos + 4, col, direction, static_cast<uint32_t>(n));
        pos += 4 + n;
    }
}

// Walks the group hierarchy recursively; column -1 stands for the whole record, at level -1. A
// column is converted only when it is elementary, not a redefinition and not column 0, once per
// occurrence, int_len bytes apart. Its children, the following columns one level deeper, are still
// visited for each occurrence at a stride of int_len rounded up to even: with int_len 5 and 3
// occurrences, the children start at 0, 6 and 12.
void convertEnscribe(unsigned char* data, const file_def* table, int32_t column, int32_t base, int32_t recordLength,
                     Direction direction)
{
    if (table->group_level_access)
        return;
    // With a system key, cols[0] is converted at the start of the record, and only on the root
    // call.
    if (column == -1 && table->syskey && table->num_cols > 0)
        convertColumn(data, &table->cols[0], direction, static_cast<uint32_t>(std::max(recordLength, 0)));
    int32_t elementSize = 0, level = -1, repetitions = 1;
    if (column >= 0) {
        const col_def& col = table->cols[column];
        elementSize = static_cast<int32_t>(col.int_len);
        level = col.level;
        // A column that is not repeated occurs once.
        repetitions = std::max<int32_t>(col.occurs, 1);
        if (column >= 1 && col.elementary && col.redefine_idx == 0) {
            for (int32_t r = 0; r < repetitions; ++r) {
                const int32_t at = col.fetch_offset + base + r * elementSize;
                // Occurrences outside the record are skipped; room is the rest of the record from
                // that point.
                if (at >= 0 && at < recordLength)
                    convertColumn(data + at, &col, direction, static_cast<uint32_t>(recordLength - at));
            }
        }
    }
    const int32_t stride = NUMCNV_round_up_even(elementSize);
    for (int32_t r = 0; r < repetitions; ++r) {
        for (int32_t k = column + 1; k < table->num_cols; ++k) {
            const col_def& child = table->cols[k];
            if (child.level <= level)
                break;
            // Grandchildren are reached through the recursion, not here; a child whose start falls
            // past the record is skipped.
            if (child.level == level + 1 && child.fetch_offset + base + r * stride < recordLength)
                convertEnscribe(data, table, k, base + r * stride, recordLength, direction);
        }
    }
}

// Key-prefixed compressed data: the key part of `keyBytes` length bytes
// after a length field, then the rest.
void convertKeyPrefixed(unsigned char* data, const file_def* table, int32_t length, int32_t keyBytes,
                        Direction direction)
{
    // Layout: a key length of keyBytes bytes, that many bytes of key items, then the remaining
    // items. Nothing is converted when the key length does not fit what follows.
    if (length < keyBytes)
        return;
    int32_t key;
    if (keyBytes == 4) {
        const int32_t before = read32(data);
        qvReverseBytes(data, 4);
        key = direction == Direction::In ? read32(data) : before;
    } else {
        key = static_cast<uint16_t>(swapRead16(data, direction));
    }
    if (key < 0 || key > length - keyBytes)
        return;
    convertItems(data + keyBytes, table, key, direction);
    convertItems(data + keyBytes + key, table, length - key - keyBytes, direction);
}

// Only the 2-byte length at offset 2 of each 4-byte token header is swapped; the first two bytes
// and the token data are left as they are. The walk advances by 4 plus the unsigned length.
void convertTokens(int32_t length, unsigned char* area, Direction direction)
{
    for (int32_t pos = 0; pos + 4 <= length;) {
        unsigned char header[4];
        std::memcpy(header, area + pos, 4);
        const int16_t n = swapRead16(header + 2, direction);
        std::memcpy(area + pos, header, 4);
        pos += 4 + static_cast<uint16_t>(n);
    }
}

} // namespace

// Reverses in place: 01 02 03 04 becomes 04 03 02 01. A length of 0 or 1 changes nothing.
void qvReverseBytes(void* field, size_t length)
{
    unsigned char* b = static_cast<unsigned char*>(field);
    for (size_t i = 0, j = length; i + 1 < j; ++i, --j)
        std::swap(b[i], b[j - 1]);
}

void qvConvColLE(void* value, const col_def* col)
{
    TRACE_ENTRY("qvConvColLE");
    // UINT32_MAX disables the room checks, so the caller must make sure the whole value lies in
    // its buffer.
    convertColumn(static_cast<unsigned char*>(value), col, Direction::In, UINT32_MAX);
}

void qvConvColLEOutput(void* value, const col_def* col)
{
    TRACE_ENTRY("qvConvColLEOutput");
    convertColumn(static_cast<unsigned char*>(value), col, Direction::Out, UINT32_MAX);
}

void convPeriodField(void* value, const col_def* col)
{
    TRACE_ENTRY("convPeriodField");
    unsigned char* p = static_cast<unsigned char*>(value);
    const PeriodEnd end = periodEnd(col);
    if (end.size == 0)
        return;
    // Both ends are swapped the same way, the second starting end.size bytes after the first.
    for (int e = 0; e < 2; ++e, p += end.size) {
        qvReverseBytes(p, 4);
        if (end.parts == 2)
            qvReverseBytes(p + 4, 2);
    }
}

void qvConvHdrLE(std_rec_hdr* hdr)
{
    TRACE_ENTRY("qvConvHdrLE");
    unsigned char* p = reinterpret_cast<unsigned char*>(hdr);
    // Swaps the fields at bytes 4 (4 bytes), 12 (8), 20 (8) and 28 (4); bytes 0 to 3 and 8 to 11
    // are left as they are.
    qvReverseBytes(p + 4, 4);
    qvReverseBytes(p + 12, 8);
    qvReverseBytes(p + 20, 8);
    qvReverseBytes(p + 28, 4);
}

void qvConvOldHdrLE(void* hdr)
{
    TRACE_ENTRY("qvConvOldHdrLE");
    unsigned char* p = static_cast<unsigned char*>(hdr);
    // Swaps 2 bytes at 28, 8 at 30 and 4 at 38.
    qvReverseBytes(p + 28, 2);
    qvReverseBytes(p + 30, 8);
    qvReverseBytes(p + 38, 4);
}

void qvConvRecLE(void* data, const file_def* table, int32_t length, int32_t ioType, int compressed)
{
    TRACE_ENTRY("qvConvRecLE");
    if (TDEBUG_on(TDEBUG_UTL)) {
        TDEBUG_traceNumber(__FILE__, __LINE__, "io type", ioType);
        TDEBUG_traceNumber(__FILE__, __LINE__, "compressed", compressed);
    }
    unsigned char* p = static_cast<unsigned char*>(data);
    // Chooses by I/O type: 115 has a 4-byte key prefix; 15 or a compressed flag means SQL items;
    // 11 is a compressed file record. Otherwise an SQL table is converted column by column and a
    // file by the group walk.
    if (ioType == 115) {
        convertKeyPrefixed(p, table, length, 4, Direction::In);
    } else if (ioType == 15 || compressed) {
        convCompSQL(p, table, length);
    } else if (ioType == 11) {
        // The item headers are swapped first so that the overlay can read their offsets and
        // lengths. The items are then laid over a whole record, converted as one, and compressed
        // back into the same data.
        reverseCompEnscribeBytes(p, length);
        // Items that would reach past the work record are left as they are.
        if (qvGetOverlayCompLength(p, length, table) > kWorkRecordSize)
            return;
        // One buffer per thread, reused on every call.
        static thread_local unsigned char work[kWorkRecordSize];
        int32_t recordLength = 0;
        qvOverlayCompFields(p, length, work, table, &recordLength, nullptr);
        convEnscribeField(work, table, -1, 0, recordLength);
        qvRecompressEnscribe(work, p, length);
    } else if (isSqlTable(table)) {
        convSQL(p, table);
    } else {
        convEnscribeField(p, table, -1, 0, length);
    }
}

void qvConvOutputRecLE(void* data, const file_def* table, int32_t length, int32_t ioType, int compressed)
{
    TRACE_ENTRY("qvConvOutputRecLE");
    unsigned char* p = static_cast<unsigned char*>(data);
    // On output, 115 uses a 2-byte key length and 117 a 4-byte one.
    if (ioType == 115) {
        convertKeyPrefixed(p, table, length, 2, Direction::Out);
    } else if (ioType == 117) {
        convertKeyPrefixed(p, table, length, 4, Direction::Out);
    } else if (ioType == 15 || compressed) {
        convCompSQLOutput(p, table, length);
    } else if (isSqlTable(table)) {
        // Each column is converted at its fetch_offset with no room limit, so the data must hold
        // the full record.
        for (int i = 0; i < table->num_cols; ++i)
            qvConvColLEOutput(p + table->cols[i].fetch_offset, &table->cols[i]);
    } else {
        // Files: lengths and indicators are read before they are swapped, as
        // for every output; float values are swapped, not converted.
        convertEnscribe(p, table, -1, 0, length, Direction::Out);
    }
}

void convSQL(void* data, const file_def* table)
{
    TRACE_ENTRY("convSQL");
    unsigned char* p = static_cast<unsigned char*>(data);
    for (int i = 0; i < table->num_cols; ++i)
        qvConvColLE(p + table->cols[i].fetch_offset, &table->cols[i]);
}

void convCompSQL(void* data, const file_def* table, int32_t length)
{
    TRACE_ENTRY("convCompSQL");
    convertItems(static_cast<unsigned char*>(data), table, length, Direction::In);
}

void convCompSQLOutput(void* data, const file_def* table, int32_t length)
{
    TRACE_ENTRY("convCompSQLOutput");
    convertItems(static_cast<unsigned char*>(data), table, length, Direction::Out);
}

void reverseCompEnscribeBytes(void* data, int32_t length)
{
    TRACE_ENTRY("reverseCompEnscribeBytes");
    unsigned char* p = static_cast<unsigned char*>(data);
    // Both 2-byte fields of each item header are swapped. The length is read after its swap, since
    // this data arrives in the other byte order.
    for (int32_t pos = 0; pos + 4 <= length;) {
        qvReverseBytes(p + pos, 2);
        const int32_t n = static_cast<uint16_t>(swapRead16(p + pos + 2, Direction::In));
        pos += 4 + n;
    }
}

void convEnscribeField(void* data, const file_def* table, int32_t column, int32_t base, int32_t recordLength)
{
    TRACE_ENTRY("convEnscribeField");
    convertEnscribe(static_cast<unsigned char*>(data), table, column, base, recordLength, Direction::In);
}

void qvConvTknHdrLE(void* header)
{
    TRACE_ENTRY("qvConvTknHdrLE");
    // Only the 2-byte length at offset 2 is swapped, as in convertTokens.
    qvReverseBytes(static_cast<unsigned char*>(header) + 2, 2);
}

void qvConvQVSTknLE(int32_t length, void* area)
{
    TRACE_ENTRY("qvConvQVSTknLE");
    convertTokens(length, static_cast<unsigned char*>(area), Direction::In);
}

void qvConvQVSOutputTknLE(int32_t length, void* area)
{
    TRACE_ENTRY("qvConvQVSOutputTknLE");
    convertTokens(length, static_cast<unsigned char*>(area), Direction::Out);
}
