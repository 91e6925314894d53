// Numeric text for field mapping (component qvstd.conv.number): normalising,
// rounding and fitting numeric text into target columns.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "qvlib/qvapp/recutl_types.h"
#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/numcnv.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isExponentLetter(char c)
{
    return c == 'E' || c == 'e';
}

// Exponents are limited to four digits, so the written suffix is never longer than "E-9999";
// NUMCNV_to_scientific fails on any exponent outside ±9999.
const int32_t kMaxScientificExponent = 9999;

// Succeeds only when NUMCNV_get_exponent returns 1 for the characters between text and end, which
// callers set to just after the exponent letter.
bool readExponent(const char* text, const char* end, int32_t* value)
{
    return NUMCNV_get_exponent(text, static_cast<int>(end - text), value) == 1;
}

// Adds 1 to the digit at last and carries to the left over "9"s, skipping
// the point. The caller has made sure a digit below "9" comes first.
void carryUp(char* out, int32_t last)
{
    // A leading "-" is passed over like any other non-digit, so the sign is never altered.
    for (int32_t i = last; i >= 0; --i) {
        if (out[i] == '.')
            continue;
        if (out[i] == '9') {
            out[i] = '0';
            continue;
        }
        if (isDigit(out[i])) {
            ++out[i];
            return;
        }
    }
}

// The digits of a numeric text after a given position, skipping the point and
// ending at the end or the exponent letter.
struct DigitCursor {
    const char* at;
    const char* end;
    bool done() const { return at >= end || isExponentLetter(*at); }
    // The next digit; "0" once the text's digits are used up.
    char next()
    {
        // Points are skipped before done() is tested, so a "5." at the end or before "E" reports
        // no further digit.
        while (at < end && *at == '.')
            ++at;
        if (done())
            return '0';
        return *at++;
    }
    bool hasMore()
    {
        while (at < end && *at == '.')
            ++at;
        return !done();
    }
};

} // namespace

// Returns the first character that is not a point, a "0" or an exponent letter, or null when the
// value is zero (empty, all zeros, or the exponent letter comes first). exponent becomes the power
// of ten of that character when a point precedes it, else 0: "0.005" gives '5' with exponent -3,
// and "007" gives '7' with exponent 0. The returned character may be a non-digit, which callers
// check.
const char* NUMCNV_first_significant(const char* text, const char* end, int32_t* exponent, int32_t* pointSeen)
{
    *exponent = 0;
    *pointSeen = 0;
    for (const char* p = text; p < end; ++p) {
        if (*p == '.') {
            *pointSeen = 1;
        } else if (*p == '0') {
            if (*pointSeen)
                --*exponent;
        } else if (isExponentLetter(*p)) {
            return nullptr;
        } else {
            if (*pointSeen)
                --*exponent;
            return p;
        }
    }
    return nullptr;
}

// Counts the digits before the point (pointSeen says one was already passed) and adds any
// exponent, giving the number of integer digits after the first one. For "123.45E2", the text
// "23.45E2" after the "1" gives 2 + 2 = 4. Returns 0 on a second point, a bad exponent or any
// other character, leaving count unchanged.
int NUMCNV_count_integer_digits(const char* text, const char* end, int32_t pointSeen, int32_t* count)
{
    int32_t n = 0;
    bool point = pointSeen != 0;
    for (const char* p = text; p < end; ++p) {
        if (isDigit(*p)) {
            if (!point)
                ++n;
        } else if (*p == '.') {
            if (point)
                return 0;
            point = true;
        } else if (isExponentLetter(*p)) {
            int32_t e = 0;
            if (!readExponent(p + 1, end, &e))
                return 0;
            n += e;
            break;
        } else {
            return 0;
        }
    }
    *count = n;
    return 1;
}

// Writes an optional "-", a "1" and that many "0"s, for a rounding that carried past every digit:
// zeros=3 with negative gives "-1000" and returns 5. outSize must be at least the length plus the
// terminator, else -1.
int NUMCNV_power_text(char* out, int32_t outSize, int32_t zeros, int negative)
{
    int32_t length = (negative ? 1 : 0) + 1 + zeros;
    if (zeros < 0 || length + 1 > outSize)
        return -1;
    int32_t w = 0;
    if (negative)
        out[w++] = '-';
    out[w++] = '1';
    std::memset(out + w, '0', static_cast<size_t>(zeros));
    w += zeros;
    out[w] = '\0';
    return w;
}

// Writes one digit, a point, as many further digits as outSize allows and an "E" exponent,
// rounding half up at the first digit that does not fit. For "123.456" with outSize 11, digits are
// kept while fewer than 4 characters are written, giving "1.23". The dropped "4" does not round,
// the exponent is 2, and the result is "1.23E2". All-zero text gives "0". Returns the length, or
// -1 for bad text, too small a buffer or an exponent beyond ±9999.
int NUMCNV_to_scientific(const char* text, int32_t length, char* out, int32_t outSize)
{
    if (length <= 0 || outSize <= 10)
        return -1;
    const char *p = text, *end = text + length;
    int32_t w = 0;
    bool negative = false;
    if (*p == '-') {
        out[w++] = '-';
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    int32_t exponent = 0, pointSeen = 0;
    const char* first = NUMCNV_first_significant(p, end, &exponent, &pointSeen);
    if (!first) {
        std::strcpy(out, "0");
        return 1;
    }
    if (!isDigit(*first))
        return -1;
    out[w++] = *first;
    out[w++] = '.';
    // This is 1 after a "-", so the nines check and the zero trimming never touch the sign.
    const int32_t firstDigitAt = w - 2;
    bool fraction = pointSeen != 0, full = false, roundUp = false;
    for (const char* q = first + 1; q < end; ++q) {
        if (*q == '.') {
            fraction = true;
            continue;
        }
        if (isExponentLetter(*q)) {
            int32_t e = 0;
            if (!readExponent(q + 1, end, &e))
                return -1;
            exponent += e;
            break;
        }
        if (!isDigit(*q))
            return -1;
        // Integer digits raise the exponent even after the buffer is full, so digits that are
        // dropped still count toward the magnitude.
        if (!fraction)
            ++exponent;
        if (full)
            continue;
        // Room is kept for "E-9999" and the terminator.
        if (w < outSize - 7) {
            out[w++] = *q;
        } else {
            full = true;
            roundUp = *q >= '5';
        }
    }
    if (roundUp) {
        bool allNines = true;
        for (int32_t i = firstDigitAt; i < w; ++i)
            if (out[i] != '.' && out[i] != '9')
                allNines = false;
        // Every kept digit is "9", so the carry creates a new leading digit: "99999" with outSize
        // 11 keeps "9.99", rounds on the next "9" and becomes "1E5".
        if (allNines) {
            ++exponent;
            if (exponent < -kMaxScientificExponent || exponent > kMaxScientificExponent)
                return -1;
            w = 0;
            if (negative)
                out[w++] = '-';
            out[w++] = '1';
            if (exponent != 0)
                w += std::sprintf(out + w, "E%d", exponent);
            out[w] = '\0';
            return w;
        }
        carryUp(out, w - 1);
    }
    // Trailing zeros are trimmed but the first digit is kept, and then a point left at the end is
    // removed: "1.50" becomes "1.5".
    while (w > firstDigitAt + 1 && out[w - 1] == '0')
        --w;
    if (out[w - 1] == '.')
        --w;
    if (exponent < -kMaxScientificExponent || exponent > kMaxScientificExponent)
        return -1;
    if (exponent != 0)
        w += std::sprintf(out + w, "E%d", exponent);
    out[w] = '\0';
    return w;
}

// Rounds the text half up to decimals places, with a negative count rounding to tens, hundreds and
// so on. It writes the result in fixed notation within outSize, terminator included. The number of
// integer digits comes from the exponent e of the first significant digit, and a value below 1
// gets a single "0". Returns the length, or -1 when the integer digits do not fit, which lets
// callers switch to scientific notation.
int NUMCNV_round_fixed(const char* text, int32_t length, char* out, int32_t decimals, int32_t outSize)
{
    if (length <= 0 || outSize <= 1)
        return -1;
    int32_t room = outSize - 1;
    const char *p = text, *end = text + length;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    int32_t firstExponent = 0, pointSeen = 0;
    const char* first = NUMCNV_first_significant(p, end, &firstExponent, &pointSeen);
    if (!first) {
        std::strcpy(out, "0");
        return 1;
    }
    if (*first < '1' || *first > '9')
        return -1;
    int32_t afterDigits = 0;
    if (!NUMCNV_count_integer_digits(first + 1, end, pointSeen, &afterDigits))
        return -1;
    // e is the power of ten of the first significant digit: "12.5" gives 1 and two integer digits,
    // and "0.005" gives -3.
    const int32_t e = firstExponent + afterDigits;
    const int32_t integerDigits = e >= 0 ? e + 1 : 1;

    int32_t w = 0;
    if (negative) {
        // With one character of room a "-" leaves no space for a digit, so only a value below 0.5,
        // which rounds to zero, succeeds, as "0".
        if (room == 1) {
            if (e < -1 || (e == -1 && *first < '5')) {
                std::strcpy(out, "0");
                return 1;
            }
            return -1;
        }
        out[w++] = '-';
        --room;
    }
    if (room < integerDigits)
        return -1;

    DigitCursor cursor{first, end};
    const int32_t digitsStart = w;
    if (e < 0) {
        out[w++] = '0';
    } else {
        // cursor.next pads with "0" past the text's digits, so "1E3" yields "1000".
        for (int32_t i = 0; i < integerDigits; ++i)
            out[w++] = cursor.next();
    }

    if (decimals < 0) {
        const int32_t dropped = -decimals;
        // Values below 1, or with fewer integer digits than are dropped, round to zero. With
        // exactly as many, only the first digit decides, so 5000 at -4 goes on to become "10000".
        if (e < 0 || integerDigits < dropped || (integerDigits == dropped && out[digitsStart] < '5')) {
            std::strcpy(out, "0");
            return 1;
        }
        // For 1250 at -2 the cut is at "5", the carry gives "13" and zeros fill in "1300". 9950 at
        // -2 has only nines before the cut and becomes "10000".
        const int32_t cut = digitsStart + integerDigits - dropped; // first dropped digit
        if (out[cut] >= '5') {
            bool allNines = true;
            for (int32_t i = digitsStart; i < cut; ++i)
                if (out[i] != '9')
                    allNines = false;
            if (allNines)
                return NUMCNV_power_text(out, outSize, integerDigits, negative);
            carryUp(out, cut - 1);
        }
        for (int32_t i = cut; i < w; ++i)
            out[i] = '0';
        out[w] = '\0';
        return w;
    }

    // Decimal digits: zeros up to the first significant digit when it lies
    // after the point, then the text's digits.
    int32_t leadingZeros = e < -1 ? -e - 1 : 0;
    // "0.005" (e=-3) needs two zeros before its "5"; for e=-1 the first digit directly follows the
    // point.
    auto nextDecimal = [&]() -> char {
        if (leadingZeros > 0) {
            --leadingZeros;
            return '0';
        }
        return cursor.next();
    };
    auto moreDecimals = [&]() { return leadingZeros > 0 || cursor.hasMore(); };
    int32_t roomLeft = outSize - 1 - w;
    // A point is written only if there is room for it and one digit and digits remain. The count
    // is capped by decimals and the remaining room, so a value cut short by room is still rounded
    // at the first digit left out.
    if (decimals > 0 && roomLeft > 1 && moreDecimals()) {
        out[w++] = '.';
        int32_t count = std::min(decimals, roomLeft - 1);
        for (int32_t i = 0; i < count && moreDecimals(); ++i)
            out[w++] = nextDecimal();
        if (out[w - 1] == '.')
            --w;
    }
    // The first digit not written decides the rounding. When e<0, the written "0" is not a nine,
    // so 0.96 at one decimal carries through to "1.0" and avoids the all-nines path; 9.96 at one
    // decimal becomes "10".
    if (moreDecimals() && nextDecimal() >= '5') {
        bool allNines = true;
        for (int32_t i = digitsStart; i < w; ++i)
            if (out[i] != '.' && out[i] != '9')
                allNines = false;
        if (allNines)
            return NUMCNV_power_text(out, outSize, integerDigits, negative);
        carryUp(out, w - 1);
    }
    out[w] = '\0';
    // A result such as "-0.00" turns into "0", so no negative zero is returned.
    if (std::strspn(out, "0.-") == static_cast<size_t>(w)) {
        std::strcpy(out, "0");
        return 1;
    }
    return w;
}

// Removes trailing zero digits from the magnitude, lowering scale once for each, then applies the
// sign. 1500 with scale 2 becomes 15 with scale 0, and 1500 with scale 0 becomes 15 with scale -2.
// A zero value is left as it is.
void NUMCNV_strip_zero_digits(int64_t* value, int16_t* scale, int negative)
{
    while (*value > 0 && *value % 10 == 0) {
        *value /= 10;
        --*scale;
    }
    if (negative)
        *value = -*value;
}

// Parses numeric text into value × 10^-scale, keeping at most 18 significant digits so the value
// fits in int64. The scale starts at minus the first digit's exponent: "0.005" gives 5 with scale
// 3, and "12.50" gives 125 with scale 1 once the trailing zero is stripped. Empty or zero text
// gives 0 with scale 0. Malformed text or a negative length returns -1.
int NUMCNV_text_to_scaled(const char* text, int32_t length, int64_t* value, int16_t* scale)
{
    if (length < 0)
        return -1;
    const char *p = text, *end = text + length;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    } else if (p < end && *p == '+') {
        ++p;
    }
    int32_t exponent = 0, pointSeen = 0;
    const char* first = NUMCNV_first_significant(p, end, &exponent, &pointSeen);
    if (!first) {
        *value = 0;
        *scale = 0;
        return 0;
    }
    if (!isDigit(*first))
        return -1;
    int64_t v = *first - '0';
    int32_t s = -exponent, digits = 1;
    bool point = pointSeen != 0;
    for (const char* q = first + 1; q < end; ++q) {
        if (*q == '.') {
            if (point)
                return -1;
            point = true;
        } else if (isExponentLetter(*q)) {
            int32_t e = 0;
            if (!readExponent(q + 1, end, &e))
                return -1;
            // An exponent lowers the scale: "15E2" gives 15 with scale -2.
            s -= static_cast<int16_t>(e);
            break;
        } else if (!isDigit(*q)) {
            return -1;
        } else if (digits < 18) {
            v = v * 10 + (*q - '0');
            ++digits;
            if (point)
                ++s;
        } else {
            // Beyond 18 digits: the first one directly after rounds, further
            // integer digits scale the value, further decimals are dropped.
            if (digits == 18 && q[-1] != '.' && *q >= '5')
                ++v;
            // Each integer digit past the 18th lowers the scale by one instead of being stored.
            ++digits;
            if (!point)
                --s;
        }
    }
    int16_t s16 = static_cast<int16_t>(s);
    NUMCNV_strip_zero_digits(&v, &s16, negative);
    *value = v;
    *scale = s16;
    return 0;
}

// Reads a column value as a value and scale according to its representation. Text with a two-byte
// length prefix is parsed as text. Data types 0 and 1 go through NUMCNV_getNumeric over ext_len
// bytes. Any other type is read as a binary integer whose scale is the column's. Returns 0 or -1.
int NUMCNV_column_to_scaled(const col_def* col, const void* value, int64_t* out, int16_t* scale)
{
    if (qvIsAsciiNumCol(col)) {
        int16_t length;
        // The prefix is copied rather than cast, so value need not be aligned; it is read in host
        // byte order.
        std::memcpy(&length, value, 2);
        if (length < 0)
            return -1;
        return NUMCNV_text_to_scaled(static_cast<const char*>(value) + 2, length, out, scale);
    }
    if (col->data_type == 0 || col->data_type == 1) {
        return NUMCNV_getNumeric(static_cast<const char*>(value), static_cast<int32_t>(col->ext_len), out, scale, 0)
                   ? 0
                   : -1;
    }
    if (!NUMCNV_column_to_int64(out, value, static_cast<int32_t>(col->int_len), static_cast<int32_t>(col->tab_len),
                                col->data_type))
        return -1;
    *scale = col->scale;
    return 0;
}

// Works in place: keeps a "-", drops a "+" and removes leading zeros, so "+007.5" becomes "7.5"
// and "-0.5" becomes "-.5". When only an optional point remains before the end or the exponent,
// the text becomes "0" and any sign is dropped: "-0" and "00E3" both give "0". Returns the new
// length.
int NUMCNV_strip_leading_zeros(char* text)
{
    char* w = text;
    const char* r = text;
    if (*r == '-') {
        *w++ = *r++;
    } else if (*r == '+') {
        ++r;
    }
    while (*r == '0')
        ++r;
    const char* rest = r;
    bool nothingLeft =
        *rest == '\0' || isExponentLetter(*rest) || (*rest == '.' && (rest[1] == '\0' || isExponentLetter(rest[1])));
    if (nothingLeft) {
        std::strcpy(text, "0");
        return 1;
    }
    std::memmove(w, rest, std::strlen(rest) + 1);
    return static_cast<int>(std::strlen(text));
}

// With fixedPrecision, rounds to scale decimals and falls back to scientific notation when the
// integer part does not fit. Otherwise it copies the text when it fits with its terminator, and
// uses scientific notation when it does not. A leading zero is then removed, so "0.25" comes out
// as ".25".
int NUMCNV_fit_numeric_text(const char* text, int32_t length, char* out, int32_t outSize, int fixedPrecision,
                            int16_t scale)
{
    int result;
    if (fixedPrecision) {
        result = NUMCNV_round_fixed(text, length, out, scale, outSize);
        if (result < 0)
            result = NUMCNV_to_scientific(text, length, out, outSize);
    } else if (length >= 0 && length < outSize) {
        std::memcpy(out, text, static_cast<size_t>(length));
        out[length] = '\0';
        result = length;
    } else {
        result = NUMCNV_to_scientific(text, length, out, outSize);
    }
    if (result >= 0 && (out[0] == '0' || ((out[0] == '-' || out[0] == '+') && out[1] == '0')))
        result = NUMCNV_strip_leading_zeros(out);
    return result;
}

// Converts a source column value to numeric text fitted to the target column and writes it to out,
// which must hold target->bin_len + 1 bytes. Stores the text's length in
// target->io.bytes_retrieved. Returns 0, or -1 when the value cannot be read or does not fit.
int NUMCNV_map_numeric_field(const col_def* source, const void* value, col_def* target, char* out)
{
    char floatText[64];
    char scaledText[32];
    char rounded[128];
    const char* text = nullptr;
    int32_t length = 0;
    const char* bytes = static_cast<const char*>(value);
    switch (source->data_type) {
    case 140:
    case 141:
        // Any int_len other than 4 is converted as 8 bytes.
        length = NUMCNV_float_to_text(floatText, value, source->int_len == 4 ? 4 : 8);
        text = floatText;
        break;
    case 64: {
        int16_t n;
        std::memcpy(&n, bytes, 2);
        if (n < 0)
            return -1;
        text = bytes + 2;
        length = n;
        break;
    }
    case 0:
        text = bytes;
        length = static_cast<int32_t>(source->ext_len);
        // Trailing whitespace is trimmed from the fixed-length text.
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\n' ||
                              text[length - 1] == '\r' || text[length - 1] == '\f' || text[length - 1] == '\v'))
            --length;
        break;
    default: {
        int64_t v = 0;
        int16_t scale = 0;
        if (NUMCNV_column_to_scaled(source, value, &v, &scale) != 0)
            return -1;
        // Scaled values are printed in exponent form and rounded to the source scale. For example,
        // 15 with scale 2 gives "15E-2", then "0.15", which fitting turns into ".15". The buffer
        // holds the longest int64 plus an int16 exponent.
        int n = std::snprintf(scaledText, sizeof scaledText, "%" PRId64 "E%d", v, -scale);
        length = NUMCNV_round_fixed(scaledText, n, rounded, std::max<int32_t>(scale, 0), sizeof rounded);
        if (length < 0)
            return -1;
        text = rounded;
        break;
    }
    }
    int result = NUMCNV_fit_numeric_text(text, length, out, static_cast<int32_t>(target->bin_len) + 1,
                                         qvIsFixedPrec(target), target->scale);
    if (result < 0)
        return -1;
    // A zero result is written as ".0" when the target's scale equals its precision and the target
    // holds at least two characters.
    if (std::strcmp(out, "0") == 0 && target->scale > 0 && target->scale == target->precision && target->bin_len >= 2) {
        std::strcpy(out, ".0");
        result = 2;
    }
    target->io.bytes_retrieved = result;
    return 0;
}
