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

// Decimal text, zero-padded on the left to width when width exceeds 1.
char *qvFormatInt64Padded(int64_t value, char *text, int32_t width);

#endif
