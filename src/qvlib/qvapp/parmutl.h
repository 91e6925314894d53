// Parameter utilities (component qvapp.parmutl): number parsing with range
// checks and exact error texts.
#ifndef QVLIB_QVAPP_PARMUTL_H
#define QVLIB_QVAPP_PARMUTL_H

#include <cstdint>

// The error texts of the number parsers fit a buffer of this size, terminator
// included; a caller that wants the text passes a buffer at least this large.
enum { QV_PARSE_ERROR_SIZE = 128 };

// Each parser reads a base-10 number with an optional sign and nothing after
// it, checks it against its type's range and then against minimum..maximum,
// and returns 1 with the value stored, or 0 with the value untouched and, when
// errorText is not null, the reason written there.
int qvParseInt(const char *text, int *value, int minimum, int maximum, char *errorText);
int qvParseLong(const char *text, long *value, long minimum, long maximum, char *errorText);
int qvParseUShort(const char *text, uint16_t *value, uint16_t minimum, uint16_t maximum, char *errorText);

#endif
