// Number comparison and numeric text (component qvstd.conv.number).
//
// Texts here carry an explicit length and need no terminator unless a function
// says so; no character beyond a given length is read. Every function is
// reentrant and keeps no state; the comparisons never allocate.
#ifndef QVLIB_QVSTD_NUMCNV_H
#define QVLIB_QVSTD_NUMCNV_H

#include <cstdint>

struct file_def;

// Compares two decimal texts by value: an optional "-", then an optional "+",
// then digits with at most one ".". Exact for any number of digits; leading
// zeros, trailing zeros after the point and a trailing point change nothing,
// and minus zero equals zero. Other characters are compared like digits.
// Returns -1, 0 or 1 as the first number is smaller, equal or greater.
int NUMCNV_compare_numeric(const char *text1, int length1, const char *text2, int length2);

// Compares two floating-point texts: when neither holds an exponent letter
// ("e" or "E") exactly as NUMCNV_compare_numeric; otherwise both are read as
// doubles (as atof reads them, in the "C" locale) and compared. Two NaNs are
// equal and a NaN sorts after every number. A text of 100 characters or more
// raises message 1072 (99, its length) and is still compared by its value.
int NUMCNV_compare_float(const char *text1, int length1, const char *text2, int length2);

// Reads exactly length characters of decimal text into value (all digits) and
// scale (digits after the point): optional leading sign, at most one point, and
// with allowUnits a suffix K, M or G (2^10, 2^20, 2^30; either case, optionally
// followed by "B" or "b", after which the rest is ignored); without allowUnits
// the suffix is accepted and ignored. Returns 0, outputs untouched, at any
// other character; else 1. More than 19 digits raise 1072 and the value wraps;
// a value that overflows its unit raises 1160 or 1159 (1507 or 1506 with an
// active table context, see below) and is stored wrapped.
int NUMCNV_getNumeric(const char *text, int32_t length, int64_t *value, int16_t *scale, int32_t allowUnits);

// The record that the error-context item "ErrNUMCNVTableContext" (a pointer
// item) may address, so that overflow messages name the table and column.
struct NUMCNV_table_context {
    file_def *table;
    int32_t column;   // index into table->cols
    uint8_t active;
};

// 1 when the whole text (length > 0) is numeric text with an optional exponent:
// it starts with a digit, ".", "-" or "+"; later a "." only before the exponent
// and once, one exponent letter, a sign only right after the exponent letter.
int NUMCNV_is_numeric_text(const char *text, int length);

// The first character after the longest number at the start of a terminated
// text (one leading sign, digits, with allowPoint one ".", with allowExponent
// an exponent that has digits); the text itself when no digit starts it.
const char *NUMCNV_scan_number(const char *text, int allowPoint, int allowExponent);

// 1 when the terminated text is an optional sign followed by one or more digits
// and nothing else; 0 otherwise, also for null.
int NUMCNV_is_integer_text(const char *text);

// Reads cbConvert characters as a 32-bit integer: every character a digit,
// except that the first may be a sign when there are more. Returns 0 with the
// number stored (limited to the 32-bit range, as a 32-bit atol does), or 1.
int NUMCNV_convert_to_int(const char *pcString, int cbConvert, int32_t *piNumber);

// 1 with the value when the text (at most 127 characters) is an integer from
// -99990 to 99990, else 0.
int NUMCNV_get_exponent(const char *text, int length, int32_t *value);

// Integer to decimal text. The variable-width members write the digits (with
// "-" when negative) and a terminator and return the number of characters
// without the terminator (at most 20 for 64-bit values). The fixed-width members
// write exactly width characters, zero-padded on the left, without a
// terminator, and return out; a negative value takes "-" in the first position.
int NUMCNV_format_i8(char *out, int8_t value);
int NUMCNV_format_u8(char *out, uint8_t value);
int NUMCNV_format_i16(char *out, int16_t value);
int NUMCNV_format_u16(char *out, uint16_t value);
int NUMCNV_format_i32(char *out, int32_t value);
int NUMCNV_format_u32(char *out, uint32_t value);
int NUMCNV_format_i64(char *out, int64_t value);
int NUMCNV_format_u64(char *out, uint64_t value);

char *NUMCNV_format_i8_fixed(char *out, int8_t value, int width);
char *NUMCNV_format_u8_fixed(char *out, uint8_t value, int width);
char *NUMCNV_format_i16_fixed(char *out, int16_t value, int width);
char *NUMCNV_format_u16_fixed(char *out, uint16_t value, int width);
char *NUMCNV_format_i32_fixed(char *out, int32_t value, int width);
char *NUMCNV_format_u32_fixed(char *out, uint32_t value, int width);
char *NUMCNV_format_i64_fixed(char *out, int64_t value, int width);
char *NUMCNV_format_u64_fixed(char *out, uint64_t value, int width);

#endif
