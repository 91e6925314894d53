// Byte-order conversion of trail records.
#ifndef QVLIB_QVSTD_LECNV_H
#define QVLIB_QVSTD_LECNV_H

#include <cstddef>

// Reverses the bytes of a field in place.
void qvReverseBytes(void *field, size_t length);

#endif
