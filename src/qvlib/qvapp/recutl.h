// Trail record utilities (component qvapp.util.rec): record type names, the
// operation filter, hex text and key-value sizes.
#ifndef QVLIB_QVAPP_RECUTL_H
#define QVLIB_QVAPP_RECUTL_H

#include <cstdint>

#include "qvlib/qvapp/recutl_types.h"

struct file_def;

// The name of a record type ("UnKnown" for others), also copied to text
// (room for 16 characters and the terminator) when given.
const char *qvRecGetTextFromRecordType(int32_t type, char *text);

// 1 when the table's operation filter lets the record type through.
int qvValidateOptype(const file_def *table, int32_t type);

// Bytes from hex text: the count (length / 2), or -1 at a character that is
// not a hex digit or when the buffer is too small (message 1072, nothing
// written).
int32_t qvHexStrToBin(const char *text, int32_t length, void *buffer, int32_t size);

// Exchanges the two 2-byte halves of every whole 4-byte group.
void qvHexStrSwapByte(void *buffer, int32_t length);

// The buffer size for the key values of one record of the table.
int32_t qvGetKeyValsMaxLength(const file_def *table);

// ---- Compressed records: items of (column number or byte offset, length,
// bytes), laid over a full record image and back ----

// Writes each item's bytes into the record. For an SQL table the value goes
// to its column's fetch offset, the column's present flag (one per column,
// all cleared first; present may be null) is set and the record length is the
// table's fetch_rec_len; for other files the bytes go to the item's offset
// and the record length is raised to the end of the last item. An item that
// runs past the data, names no column or would land past the record ends
// the overlay. For other files the record must hold qvGetOverlayCompLength
// bytes.
void qvOverlayCompFields(const void *data, int32_t length, void *record, const file_def *table,
                         int32_t *recordLength, int16_t *present);
// fetch_rec_len for an SQL table, else the largest end (offset + length) of
// the items.
int32_t qvGetOverlayCompLength(const void *data, int32_t length, const file_def *table);
// Refreshes each item's bytes from the full record at the item's offset (the
// inverse of the overlay for files that are not SQL tables).
void qvRecompressEnscribe(const void *record, void *data, int32_t length);

// Decimal text, zero-padded on the left to width when width exceeds 1.
char *qvFormatInt64Padded(int64_t value, char *text, int32_t width);

#endif
