// Number comparison and numeric text.
#ifndef QVLIB_QVSTD_NUMCNV_H
#define QVLIB_QVSTD_NUMCNV_H

#include <cstdint>

// Writes the decimal digits of value (with "-" when negative) and a
// terminator; returns the number of characters without the terminator.
int NUMCNV_format_i32(char* out, int32_t value);

#endif
