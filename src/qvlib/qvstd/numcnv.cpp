// Number comparison and numeric text (component qvstd.conv.number).
#include "qvlib/qvstd/numcnv.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "qvlib/qvapp/parmutl.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/tdebug.h"

// Compares numbers given as text, parses decimal text with an optional K, M or G unit into a
// scaled 64-bit integer, tests and scans numeric text, and formats integers of each width as
// decimal text. Plain decimal texts are compared digit by digit without conversion, so precision
// never limits the result. Only when an exponent is present are texts read as doubles, in the "C"
// locale. An overflow while parsing raises a message that names the table and column when the
// error context holds an active NUMCNV_table_context. Formatting writes digits in reverse and
// flips them, and reaches the most negative values through unsigned magnitudes.
static const char kComponent[] = "qvstd.conv.number";
static const char kVersion[] = "numcnv.cpp 1.0";

static CMessage* qvRaiseMessage1072(CSourceContext* source, int32_t limit, int32_t length, int mode);
static CMessage* qvRaiseMessage1159(CSourceContext* source, const char* text, int mode);
static CMessage* qvRaiseMessage1160(CSourceContext* source, const char* text, int mode);
static CMessage* qvRaiseMessage1506(CSourceContext* source, const char* text, int mode);
static CMessage* qvRaiseMessage1507(CSourceContext* source, const char* text, int mode);

// ---------------------------------------------------------------------------
// Comparison

static inline bool isZeroOrPoint(char c)
{
    return c == '0' || c == '.';
}

// Takes "-" and then "+" off the front; tells whether the text was negative.
static inline bool takeSign(const char*& p, int& n)
{
    bool negative = false;
    if (n > 0 && *p == '-') {
        negative = true;
        ++p;
        --n;
    }
    // A '+' is also taken after a '-', so "-+5" reads as negative five.
    if (n > 0 && *p == '+') {
        ++p;
        --n;
    }
    return negative;
}

static inline bool allZero(const char* p, int n)
{
    // Points count as zeros, so "0.", "." and an empty text all read as zero.
    for (int i = 0; i < n; ++i)
        if (!isZeroOrPoint(p[i]))
            return false;
    return true;
}

// Characters before the point, or all of them without one.
static inline int integerLength(const char* p, int n)
{
    const void* point = n > 0 ? std::memchr(p, '.', static_cast<size_t>(n)) : nullptr;
    return point != nullptr ? static_cast<int>(static_cast<const char*>(point) - p) : n;
}

int NUMCNV_compare_numeric(const char* text1, int length1, const char* text2, int length2)
{
    const char* a = text1;
    const char* b = text2;
    // A null text or a non-positive length is treated as an empty text, which compares as zero.
    int na = (a != nullptr && length1 > 0) ? length1 : 0;
    int nb = (b != nullptr && length2 > 0) ? length2 : 0;
    bool negativeA = takeSign(a, na);
    bool negativeB = takeSign(b, nb);

    if (negativeA != negativeB) {
        // Minus zero equals zero, whatever zeros and points either carries.
        if (allZero(a, na) && allZero(b, nb))
            return 0;
        return negativeA ? -1 : 1;
    }

    const int s = negativeA ? -1 : 1;
    // Leading zeros are dropped so that integer lengths can be compared: "007" and "7" both have
    // an integer length of 1.
    while (na > 0 && *a == '0') {
        ++a;
        --na;
    }
    while (nb > 0 && *b == '0') {
        ++b;
        --nb;
    }
    int ia = integerLength(a, na);
    int ib = integerLength(b, nb);
    // With leading zeros gone, a longer integer part means a larger magnitude; s flips the answer
    // when both are negative, so "-5" against "-12" gives 1.
    if (ia != ib)
        return ia > ib ? s : -s;

    int common = na < nb ? na : nb;
    // Equal integer lengths put the points at the same position, so a bytewise comparison orders
    // the digits correctly.
    for (int i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]) ? s : -s;
    }
    // A longer fraction is larger only if its extra digits are not all zeros: "12.5" and "12.50"
    // compare equal.
    if (!allZero(a + common, na - common))
        return s;
    if (!allZero(b + common, nb - common))
        return -s;
    return 0;
}

static inline bool hasExponent(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] == 'e' || p[i] == 'E')
            return true;
    return false;
}

// strtod in the "C" locale, so that a process locale never changes the point.
static double readDouble(const char* terminated)
{
    // The C locale is created once, on the first call; if that fails, plain strtod uses the
    // process locale.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0))
        return std::strtod(terminated, nullptr);
    return strtod_l(terminated, nullptr, cLocale);
}

// The value of one float text. Texts that fit the 99-character buffer are
// read from the stack; a longer one is reported and read from a copy.
static double floatTextValue(const char* p, int n)
{
    enum { kFloatBuffer = 100 };
    // A length below 100 leaves room for the terminator in the stack buffer.
    if (n < kFloatBuffer) {
        char floatstr[kFloatBuffer];
        if (n > 0)
            std::memcpy(floatstr, p, static_cast<size_t>(n));
        floatstr[n] = '\0';
        return readDouble(floatstr);
    }
    // Message 1072 gives the limit 99 and the actual length; the text is still read in full from
    // the copy.
    qvRaiseMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "NUMCNV_compare_float"), kFloatBuffer - 1, n,
                       QV_MSG_POST);
    std::string whole(p, static_cast<size_t>(n));
    return readDouble(whole.c_str());
}

// Total order: NaNs equal each other and sort after every number; -0 == 0.
static inline int compareDoubles(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    // Only a NaN fails all three tests, since it compares unequal to everything, itself included.
    if (a == b)
        return 0;
    bool nanA = std::isnan(a);
    bool nanB = std::isnan(b);
    if (nanA && nanB)
        return 0;
    return nanA ? 1 : -1;
}

int NUMCNV_compare_float(const char* text1, int length1, const char* text2, int length2)
{
    int na = (text1 != nullptr && length1 > 0) ? length1 : 0;
    int nb = (text2 != nullptr && length2 > 0) ? length2 : 0;
    // Upper- and lower-case exponents alike: "2E1" is 20, not the digits 2, E, 1.
    if (!hasExponent(text1, na) && !hasExponent(text2, nb))
        return NUMCNV_compare_numeric(text1, na, text2, nb);
    // Once either text has an exponent, both are read as doubles, even the one without.
    double a = floatTextValue(text1, na);
    double b = floatTextValue(text2, nb);
    return compareDoubles(a, b);
}

// ---------------------------------------------------------------------------
// Reading decimal text

// Raises the overflow message of NUMCNV_getNumeric for the text: with an active
// table context the table and column are named, else the plain message.
static void raiseOverflow(const char* text, int32_t length, bool negative)
{
    enum { kNumberBuffer = 100 };
    char number_buf[kNumberBuffer];
    // At most 99 characters of the text are quoted, leaving room for the terminator.
    int32_t quoted = length < kNumberBuffer - 1 ? length : kNumberBuffer - 1;
    std::memcpy(number_buf, text, static_cast<size_t>(quoted));
    number_buf[quoted] = '\0';

    const NUMCNV_table_context* tableContext = nullptr;
    CErrorContext* errors = CErrorContext::GetErrorContext();
    if (errors != nullptr) {
        CContextItem* item = errors->FindItem(CContext::GetID("ErrNUMCNVTableContext"));
        if (item != nullptr && item->GetType() == PointerType)
            tableContext = static_cast<const NUMCNV_table_context*>(item->GetPointer());
    }
    const file_def* table = tableContext != nullptr ? tableContext->table : nullptr;
    // The qualified messages need an active context whose column indexes into the table's columns;
    // otherwise the unqualified ones are raised.
    if (table != nullptr && tableContext->active && tableContext->column >= 0 &&
        tableContext->column < table->num_cols && table->cols != nullptr) {
        // The definition's name field may be full: never read past it.
        std::string tableName(table->tandem_file, strnlen(table->tandem_file, sizeof(table->tandem_file)));
        const char* columnName = table->cols[tableContext->column].name;
        // The table and column names are set as error-context items before the message is raised.
        errors->SetItem(CContext::GetID("ErrQualifiedTableName"), CDataItem(tableName.c_str(), true));
        errors->SetItem(CContext::GetID("ErrColumnName"), CDataItem(columnName != nullptr ? columnName : "", true));
        if (negative)
            qvRaiseMessage1506(QV_SOURCE_CONTEXT(kComponent, kVersion, "NUMCNV_getNumeric"), number_buf, QV_MSG_POST);
        else
            qvRaiseMessage1507(QV_SOURCE_CONTEXT(kComponent, kVersion, "NUMCNV_getNumeric"), number_buf, QV_MSG_POST);
        return;
    }
    if (negative)
        qvRaiseMessage1159(QV_SOURCE_CONTEXT(kComponent, kVersion, "NUMCNV_getNumeric"), number_buf, QV_MSG_POST);
    else
        qvRaiseMessage1160(QV_SOURCE_CONTEXT(kComponent, kVersion, "NUMCNV_getNumeric"), number_buf, QV_MSG_POST);
}

int NUMCNV_getNumeric(const char* text, int32_t length, int64_t* value, int16_t* scale, int32_t allowUnits)
{
    // Returns 0 for a negative length or a missing text; an empty text returns 1 with value and
    // scale 0.
    if (length < 0 || (text == nullptr && length > 0))
        return 0;
    // Unsigned arithmetic: a text of more than 19 digits wraps around, and the
    // shift of a unit may push bits out, without undefined behaviour.
    uint64_t magnitude = 0;
    int32_t digits = 0;
    int32_t digitsAtPoint = -1;
    bool negative = false;
    int shift = 0;
    for (int32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            magnitude = magnitude * 10u + static_cast<uint64_t>(c - '0');
            ++digits;
        } else if ((c == '+' || c == '-') && i == 0) {
            negative = c == '-';
        } else if (c == '.' && digitsAtPoint < 0) {
            digitsAtPoint = digits;
        } else if (c == 'K' || c == 'k' || c == 'M' || c == 'm' || c == 'G' || c == 'g') {
            shift = (c == 'K' || c == 'k') ? 10 : (c == 'M' || c == 'm') ? 20 : 30;
            // A unit may be followed only by B or b, and nothing after that is read: "4KB" is
            // accepted and "4KX" is rejected.
            if (i + 1 < length && text[i + 1] != 'B' && text[i + 1] != 'b')
                return 0;
            break;
        } else {
            return 0;
        }
    }
    // Without allowUnits, a unit letter is still accepted but has no effect: "4K" yields 4.
    if (!allowUnits)
        shift = 0;
    // More than 19 digits raises message 1072, but parsing continues with the wrapped magnitude.
    if (digits > 19)
        qvRaiseMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "NUMCNV_getNumeric"), 19, digits, QV_MSG_POST);

    uint64_t signedBits = negative ? 0u - magnitude : magnitude;
    // Worked example: "1.5K" gives magnitude 15, one digit after the point and shift 10, so the
    // value is 15 << 10 = 15360 with scale 1, that is 1536.0.
    if (shift != 0) {
        const uint64_t limit = static_cast<uint64_t>(INT64_MAX) >> shift;
        // A negative magnitude may reach one more than the positive limit, because INT64_MIN has
        // no positive counterpart. An overflow raises a message, but the shifted bits are still
        // stored and 1 is returned.
        if ((!negative && magnitude > limit) || (negative && magnitude > limit + 1))
            raiseOverflow(text, length, negative);
        signedBits <<= shift;
    }
    *value = static_cast<int64_t>(signedBits);
    *scale = static_cast<int16_t>(digitsAtPoint < 0 ? 0 : digits - digitsAtPoint);
    return 1;
}

// ---------------------------------------------------------------------------
// Testing and scanning numeric text

static inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int NUMCNV_is_numeric_text(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return 0;
    char first = text[0];
    // A text may start with a digit, a point or a sign. Digits are not required, so "-" or "."
    // alone passes.
    if (!isDigit(first) && first != '.' && first != '-' && first != '+')
        return 0;
    bool point = first == '.';
    bool exponent = false;
    for (int i = 1; i < length; ++i) {
        char c = text[i];
        if (isDigit(c))
            continue;
        if (c == '.') {
            // A point after an exponent or a second point rejects the text: "1e2.5" fails.
            if (point || exponent)
                return 0;
            point = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent)
                return 0;
            exponent = true;
        } else if (c == '-' || c == '+') {
            // A sign after the first character must directly follow e or E, as in "1.5e-3".
            if (text[i - 1] != 'e' && text[i - 1] != 'E')
                return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

const char* NUMCNV_scan_number(const char* text, int allowPoint, int allowExponent)
{
    // Returns the position just past the number, or text itself when no digit was found.
    if (text == nullptr)
        return text;
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    bool digits = false;
    for (;; ++p) {
        if (isDigit(*p)) {
            digits = true;
        } else if (*p == '.' && allowPoint) {
            // After one point, a second point ends the scan.
            allowPoint = 0;
        } else if ((*p == 'e' || *p == 'E') && allowExponent && digits) {
            const char* exponentStart = p + 1;
            const char* exponentEnd = NUMCNV_scan_number(exponentStart, 0, 0);
            if (exponentEnd != exponentStart)
                p = exponentEnd;
            break;
        } else {
            break;
        }
    }
    return digits ? p : text;
}

int NUMCNV_is_integer_text(const char* text)
{
    if (text == nullptr)
        return 0;
    // The text must be NUL-terminated: an optional sign, at least one digit, and nothing after the
    // digits.
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    if (!isDigit(*p))
        return 0;
    while (isDigit(*p))
        ++p;
    return *p == '\0' ? 1 : 0;
}

int NUMCNV_convert_to_int(const char* pcString, int cbConvert, int32_t* piNumber)
{
    if (pcString == nullptr)
        TDEBUG_assert("pcString != NULL", __FILE__, __LINE__);
    if (cbConvert <= 0)
        TDEBUG_assert("cbConvert > 0", __FILE__, __LINE__);
    if (piNumber == nullptr)
        TDEBUG_assert("piNumber != NULL", __FILE__, __LINE__);
    // Returns 1 for bad arguments or a non-digit, and 0 on success.
    if (pcString == nullptr || cbConvert <= 0 || piNumber == nullptr)
        return 1;
    int start = 0;
    bool negative = false;
    // A sign is taken only when more characters follow, so a lone "-" fails the digit check.
    if (cbConvert > 1 && (pcString[0] == '-' || pcString[0] == '+')) {
        negative = pcString[0] == '-';
        start = 1;
    }
    for (int i = start; i < cbConvert; ++i)
        if (!isDigit(pcString[i]))
            return 1;
    // Accumulate with saturation at the 32-bit range, as a 32-bit atol ends.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t n = 0;
    for (int i = start; i < cbConvert; ++i) {
        n = n * 10 + (pcString[i] - '0');
        // The loop stops at the limit, so n never grows past it: "3000000000" stores 2147483647
        // and "-3000000000" stores -2147483648.
        if (n > limit) {
            n = limit;
            break;
        }
    }
    *piNumber = static_cast<int32_t>(negative ? -n : n);
    return 0;
}

int NUMCNV_get_exponent(const char* text, int length, int32_t* value)
{
    enum { kMaxExponentText = 127 };
    // Texts longer than 127 characters are refused before copying, so the copy always fits with
    // its terminator.
    if (text == nullptr || length < 0 || length > kMaxExponentText)
        return 0;
    char copy[kMaxExponentText + 1];
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    int number = 0;
    // The bounds -99990 and 99990 are passed to qvParseInt; value is written only when it
    // succeeds.
    if (!qvParseInt(copy, &number, -99990, 99990, nullptr))
        return 0;
    *value = number;
    return 1;
}

// ---------------------------------------------------------------------------
// Integer to text

// Reverses the text from start to end (inclusive) in place.
static void reverseText(char* start, char* end)
{
    assert(start <= end);
    while (start < end) {
        char c = *start;
        *start++ = *end;
        *end-- = c;
    }
}

static int formatUnsigned(char* out, uint64_t magnitude)
{
    char* p = out;
    // Digits come out lowest first and are reversed afterwards: 305 is written as "503" and then
    // flipped. The return value excludes the terminator, and a 64-bit value needs up to 20 digits
    // plus that byte.
    do {
        *p++ = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    *p = '\0';
    reverseText(out, p - 1);
    return static_cast<int>(p - out);
}

// A negative value prints its magnitude as the unsigned value of its width, so
// that the most negative value prints correctly.
static int formatSigned(char* out, bool negative, uint64_t magnitude)
{
    // The most negative 64-bit value takes a '-', 19 digits and the terminator, 21 bytes.
    if (!negative)
        return formatUnsigned(out, magnitude);
    *out = '-';
    return 1 + formatUnsigned(out + 1, magnitude);
}

// The magnitude of a value of at most 32 bits.
static inline uint64_t magnitudeOf(int64_t value)
{
    // Negating in int64_t cannot overflow here, since callers pass at most 32-bit values:
    // -2147483648 gives 2147483648.
    return value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
}

// The magnitude of a 64-bit value, taken as unsigned so that INT64_MIN works.
static inline uint64_t magnitudeOf64(int64_t value)
{
    // 0u minus the bits wraps modulo 2^64, so INT64_MIN yields 9223372036854775808 without signed
    // overflow.
    return value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Each wrapper returns the written length, without the terminator.
int NUMCNV_format_i8(char* out, int8_t value)
{
    return formatSigned(out, value < 0, magnitudeOf(value));
}
int NUMCNV_format_u8(char* out, uint8_t value)
{
    return formatUnsigned(out, value);
}
int NUMCNV_format_i16(char* out, int16_t value)
{
    return formatSigned(out, value < 0, magnitudeOf(value));
}
int NUMCNV_format_u16(char* out, uint16_t value)
{
    return formatUnsigned(out, value);
}
int NUMCNV_format_i32(char* out, int32_t value)
{
    return formatSigned(out, value < 0, magnitudeOf(value));
}
int NUMCNV_format_u32(char* out, uint32_t value)
{
    return formatUnsigned(out, value);
}
int NUMCNV_format_i64(char* out, int64_t value)
{
    return formatSigned(out, value < 0, magnitudeOf64(value));
}
int NUMCNV_format_u64(char* out, uint64_t value)
{
    return formatUnsigned(out, value);
}

// Exactly width digits, right-aligned and zero-padded; no terminator.
// A value with more digits than the width keeps its low digits.
static void formatFixed(char* out, uint64_t value, int width)
{
    assert(width);
    // Fills from the rightmost position, so 7 with width 3 becomes "007".
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    assert(value == 0);
}

static char* formatSignedFixed(char* out, bool negative, uint64_t magnitude, int width)
{
    if (!negative) {
        formatFixed(out, magnitude, width);
        return out;
    }
    // The '-' takes one position of the width: -42 with width 4 becomes "-042".
    assert(width > 1);
    if (width < 1)
        return out;
    out[0] = '-';
    if (width > 1)
        formatFixed(out + 1, magnitude, width - 1);
    return out;
}

// Each fixed wrapper writes exactly width characters, with no terminator, and returns out.
char* NUMCNV_format_i8_fixed(char* out, int8_t value, int width)
{
    return formatSignedFixed(out, value < 0, magnitudeOf(value), width);
}
char* NUMCNV_format_u8_fixed(char* out, uint8_t value, int width)
{
    formatFixed(out, value, width);
    return out;
}
char* NUMCNV_format_i16_fixed(char* out, int16_t value, int width)
{
    return formatSignedFixed(out, value < 0, magnitudeOf(value), width);
}
char* NUMCNV_format_u16_fixed(char* out, uint16_t value, int width)
{
    formatFixed(out, value, width);
    return out;
}
char* NUMCNV_format_i32_fixed(char* out, int32_t value, int width)
{
    return formatSignedFixed(out, value < 0, magnitudeOf(value), width);
}
char* NUMCNV_format_u32_fixed(char* out, uint32_t value, int width)
{
    formatFixed(out, value, width);
    return out;
}
char* NUMCNV_format_i64_fixed(char* out, int64_t value, int width)
{
    return formatSignedFixed(out, value < 0, magnitudeOf64(value), width);
}
char* NUMCNV_format_u64_fixed(char* out, uint64_t value, int width)
{
    formatFixed(out, value, width);
    return out;
}

// ---------------------------------------------------------------------------
// Messages raised by this file

static CMessage* qvRaiseMessage1072(CSourceContext* source, int32_t limit, int32_t length, int mode)
{
    // Message 1072 receives the limit first and the actual length second.
    return qvRaiseMessage(source, 1072, mode, limit, length);
}

static CMessage* qvRaiseMessage1159(CSourceContext* source, const char* text, int mode)
{
    // Messages 1159 and 1160 carry the quoted text for negative and positive overflow without
    // table names; 1506 and 1507 are the table-qualified counterparts.
    return qvRaiseMessage(source, 1159, mode, text);
}

static CMessage* qvRaiseMessage1160(CSourceContext* source, const char* text, int mode)
{
    return qvRaiseMessage(source, 1160, mode, text);
}

static CMessage* qvRaiseMessage1506(CSourceContext* source, const char* text, int mode)
{
    return qvRaiseMessage(source, 1506, mode, text);
}

static CMessage* qvRaiseMessage1507(CSourceContext* source, const char* text, int mode)
{
    return qvRaiseMessage(source, 1507, mode, text);
}
