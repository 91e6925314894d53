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
int NUMCNV_compare_numeric(const char* text1, int length1, const char* text2, int length2);

// Compares two floating-point texts: when neither holds an exponent letter
// ("e" or "E") exactly as NUMCNV_compare_numeric; otherwise both are read as
// doubles (as atof reads them, in the "C" locale) and compared. Two NaNs are
// equal and a NaN sorts after every number. A text of 100 characters or more
// raises message 1072 (99, its length) and is still compared by its value.
int NUMCNV_compare_float(const char* text1, int length1, const char* text2, int length2);

// Reads exactly length characters of decimal text into value (all digits) and
// scale (digits after the point): optional leading sign, at most one point, and
// with allowUnits a suffix K, M or G (2^10, 2^20, 2^30; either case, optionally
// followed by "B" or "b", after which the rest is ignored); without allowUnits
// the suffix is accepted and ignored. Returns 0, outputs untouched, at any
// other character; else 1. More than 19 digits raise 1072 and the value wraps;
// a value that overflows its unit raises 1160 or 1159 (1507 or 1506 with an
// active table context, see below) and is stored wrapped.
int NUMCNV_getNumeric(const char* text, int32_t length, int64_t* value, int16_t* scale, int32_t allowUnits);

// The record that the error-context item "ErrNUMCNVTableContext" (a pointer
// item) may address, so that overflow messages name the table and column.
struct NUMCNV_table_context {
    file_def* table;
    int32_t column; // index into table->cols
    uint8_t active;
};

// 1 when the whole text (length > 0) is numeric text with an optional exponent:
// it starts with a digit, ".", "-" or "+"; later a "." only before the exponent
// and once, one exponent letter, a sign only right after the exponent letter.
int NUMCNV_is_numeric_text(const char* text, int length);

// The first character after the longest number at the start of a terminated
// text (one leading sign, digits, with allowPoint one ".", with allowExponent
// an exponent that has digits); the text itself when no digit starts it.
const char* NUMCNV_scan_number(const char* text, int allowPoint, int allowExponent);

// 1 when the terminated text is an optional sign followed by one or more digits
// and nothing else; 0 otherwise, also for null.
int NUMCNV_is_integer_text(const char* text);

// Reads cbConvert characters as a 32-bit integer: every character a digit,
// except that the first may be a sign when there are more. Returns 0 with the
// number stored (limited to the 32-bit range, as a 32-bit atol does), or 1.
int NUMCNV_convert_to_int(const char* pcString, int cbConvert, int32_t* piNumber);

// 1 with the value when the text (at most 127 characters) is an integer from
// -99990 to 99990, else 0.
int NUMCNV_get_exponent(const char* text, int length, int32_t* value);

// Integer to decimal text. The variable-width members write the digits (with
// "-" when negative) and a terminator and return the number of characters
// without the terminator (at most 20 for 64-bit values). The fixed-width members
// write exactly width characters, zero-padded on the left, without a
// terminator, and return out; a negative value takes "-" in the first position.
int NUMCNV_format_i8(char* out, int8_t value);
int NUMCNV_format_u8(char* out, uint8_t value);
int NUMCNV_format_i16(char* out, int16_t value);
int NUMCNV_format_u16(char* out, uint16_t value);
int NUMCNV_format_i32(char* out, int32_t value);
int NUMCNV_format_u32(char* out, uint32_t value);
int NUMCNV_format_i64(char* out, int64_t value);
int NUMCNV_format_u64(char* out, uint64_t value);

char* NUMCNV_format_i8_fixed(char* out, int8_t value, int width);
char* NUMCNV_format_u8_fixed(char* out, uint8_t value, int width);
char* NUMCNV_format_i16_fixed(char* out, int16_t value, int width);
char* NUMCNV_format_u16_fixed(char* out, uint16_t value, int width);
char* NUMCNV_format_i32_fixed(char* out, int32_t value, int width);
char* NUMCNV_format_u32_fixed(char* out, uint32_t value, int width);
char* NUMCNV_format_i64_fixed(char* out, int64_t value, int width);
char* NUMCNV_format_u64_fixed(char* out, uint64_t value, int width);

// ---- Numeric column values ----
// Stored forms by data type: 64 a 16-bit length (host order) and numeric text;
// 130/131 signed/unsigned 16-bit, 132/133 signed/unsigned 32-bit, 134 signed
// 64-bit integers; 140 a NonStop 32-bit float; 141 a double; 150 unsigned
// digits; 151/153 digits with a leading/trailing "+" or "-"; 152/154 digits
// with the top bit of the first/last character set when negative; 155 packed
// decimal (two digits a byte, sign nibble last: 0xD negative). A decimal
// column's value is the integer of all its digits; the scale is the column's.

// A 4-byte NonStop float (sign bit 31, 22-bit fraction, 9-bit exponent biased
// by 256) becomes a host single-precision float in place; other lengths are
// left unchanged.
void NUMCNV_tdm_float_to_ieee(void* value, int32_t length);

// 1 with the value, 0 when not convertible (also for a length outside 0..100,
// the size of the work copy). Types not listed above leave out unchanged and
// give 1.
int NUMCNV_column_to_int64(int64_t* out, const void* value, int32_t length, int32_t digits, int16_t dataType);

// Types 140 and 141 copy length bytes; others store the low width (2, 4 or 8)
// bytes of NUMCNV_column_to_int64. 1 or 0.
int NUMCNV_column_to_binary(void* out, const void* value, int32_t length, int16_t dataType, int32_t width,
                            int32_t digits);

// Stores the value in a column of the type (130-134, 150-155): 1, or 0 when it
// lies outside the type's range or does not fit the column.
int NUMCNV_int64_to_column(int64_t value, void* out, int32_t length, int16_t dataType, int32_t digits);

// Writes the value as decimal column text of type 150-155 and length n (never
// more than n bytes, no terminator); written gets the length. 0 written, 1 not
// representable (negative for 150, more digits than fit).
int NUMCNV_int64_to_decimal_column(int64_t value, char* out, int32_t length, int16_t dataType, int32_t digits,
                                   int32_t* written);

// 1 with the value of packed decimal bytes, 0 for a nibble above 9.
int NUMCNV_packed_to_int64(const void* bytes, int32_t length, int32_t digits, int64_t* out);

// Packs count digits into digits / 2 + 1 bytes at out (sign 0xC or 0xD).
// 0 when outSize is too small or a character is not a digit.
int NUMCNV_digits_to_packed(const char* digits, int32_t count, void* out, int32_t outSize, int negative);

// The double's "%.22g" text read by NUMCNV_getNumeric (0 for an exponent form).
int NUMCNV_double_to_numeric(const void* value, int64_t* out, int16_t* scale);

// Reads at most 255 characters as atof does. Returns 1.
int NUMCNV_text_to_double(const char* text, int32_t length, double* out);

// A float ("%.14g", size 4) or a double ("%.16g", "%.15g" when negative) as
// terminated text; returns its length.
int NUMCNV_float_to_text(char* out, const void* value, int32_t size);

// A 1-, 2-, 4- or (any other width) 8-byte integer as decimal text with the
// point scale digits from the right (a negative scale appends zeros).
void NUMCNV_scaled_int_to_text(char* out, const void* value, int16_t scale, int32_t width, int isSigned);

// A decimal column of type 150-155 as scaled text: 1, or 0 not convertible.
int NUMCNV_decimal_column_to_text(char* out, const void* value, int16_t dataType, int16_t scale, int32_t length,
                                  int32_t digits);

// "0x" and upper-case hex digits, at least digits (at most 16) of them.
char* NUMCNV_int64_to_hex_text(int64_t value, char* out, int32_t digits);

// At most 8 bytes read as a big-endian unsigned integer, written in decimal.
// 1 when a byte is neither 0 nor a blank; more than 8 bytes write "" and give 0.
int NUMCNV_bytes_to_decimal_text(const void* bytes, char* out, int32_t count);

// Two upper-case hex digits per byte, terminated; outLength (may be null) gets
// twice the count.
void NUMCNV_bytes_to_hex(const void* bytes, int32_t count, char* out, int32_t* outLength);

// Each pair of hex characters becomes one byte; a pair that does not start with
// a hex digit ends the conversion. count (may be null) gets the bytes stored.
void NUMCNV_hex_to_bytes(const char* hex, int32_t length, void* out, int32_t* count);

// 10^n, 1 for n <= 0.
int64_t NUMCNV_power_of_ten(int16_t n);

// Changes the scale of value, rounding half away from zero when it shrinks.
void adjust_scale(int64_t* value, int16_t targetScale, int16_t currentScale);

int64_t NUMCNV_read_int64(const void* bytes);
int32_t NUMCNV_round_up_even(int32_t n);

// ---- Numeric text for field mapping ----
// Numeric text: optional sign, digits with at most one ".", an optional
// exponent "E"/"e" with an integer from -99990 to 99990. Outputs are
// terminated. A scaled integer (v, s) is v * 10^-s.

// The first character before end that is neither "0" nor "." (null when none
// comes before end or an exponent letter). exponent counts the position of
// that digit after the point (0.005 gives -3); pointSeen tells whether a point
// came before it.
const char* NUMCNV_first_significant(const char* text, const char* end, int32_t* exponent, int32_t* pointSeen);

// Counts the integer digits from text to end (plus an exponent's value).
// 1, or 0 for a bad character, a second point or a bad exponent.
int NUMCNV_count_integer_digits(const char* text, const char* end, int32_t pointSeen, int32_t* count);

// One significant digit, ".", further digits and "E<exponent>", rounded to fit
// outSize (more than 10). Returns the length or -1.
int NUMCNV_to_scientific(const char* text, int32_t length, char* out, int32_t outSize);

// Rounds half up to decimals places (negative: tens, hundreds, ...) within
// outSize - 1 characters. Returns the length or -1.
int NUMCNV_round_fixed(const char* text, int32_t length, char* out, int32_t decimals, int32_t outSize);

// "1" followed by zeros ("-" first when negative); -1 when it does not fit.
int NUMCNV_power_text(char* out, int32_t outSize, int32_t zeros, int negative);

// Reads numeric text as a scaled integer of at most 18 significant digits.
// 0, or -1 for a bad character or exponent.
int NUMCNV_text_to_scaled(const char* text, int32_t length, int64_t* value, int16_t* scale);

// Drops trailing zero digits of a positive value (lowering the scale), then
// negates it when negative is set.
void NUMCNV_strip_zero_digits(int64_t* value, int16_t* scale, int negative);

struct col_def;

// The value of a numeric source column as a scaled integer: 0 or -1.
int NUMCNV_column_to_scaled(const col_def* col, const void* value, int64_t* out, int16_t* scale);

// Fits numeric text into outSize - 1 characters: rounded to scale decimals for
// a fixed-precision target, else copied when short enough, else scientific.
int NUMCNV_fit_numeric_text(const char* text, int32_t length, char* out, int32_t outSize, int fixedPrecision,
                            int16_t scale);

// Removes leading zeros (and a leading "+") in place; "0" when nothing but a
// point or an exponent is left. Returns the new length.
int NUMCNV_strip_leading_zeros(char* text);

// Writes the source column's value as text for the target column (at most its
// bin_len characters and a terminator) and stores the length in the target's
// io.bytes_retrieved. 0, or -1.
int NUMCNV_map_numeric_field(const col_def* source, const void* value, col_def* target, char* out);

#endif
