// Numeric column values (component qvstd.conv.number): stored numeric forms of
// trail records and table rows to and from 64-bit integers, doubles and text.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qvlib/qvstd/numcnv.h"
#include "qvlib/qvstd/tdebug.h"

namespace {

// The work copy of a column value; longer values are not convertible.
const int32_t kWorkSize = 100;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint64_t magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Writes the magnitude zero-padded to width characters; false (nothing
// written) when it has more digits than the width.
bool writePadded(char* out, int32_t width, uint64_t value)
{
    char digits[24];
    int count = std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    if (width < 0 || count > width)
        return false;
    std::memset(out, '0', static_cast<size_t>(width - count));
    std::memcpy(out + (width - count), digits, static_cast<size_t>(count));
    return true;
}

int readNumericText(const char* text, int32_t length, int64_t* out)
{
    int64_t value = 0;
    int16_t scale = 0;
    if (!NUMCNV_getNumeric(text, length, &value, &scale, 0))
        return 0;
    *out = value;
    return 1;
}

} // namespace

// Field layout, traced from the masks: bits 9-30 hold a 22-bit fraction with an implied leading 1,
// bits 0-8 hold the exponent biased by 256, and bit 31 is the sign. The result is (1 + fraction /
// 2^22) * 2^(exponent - 256). An all-zero word is special-cased to 0.0f, because the formula would
// otherwise give 2^-256.
void NUMCNV_tdm_float_to_ieee(void* value, int32_t length)
{
    if (length != 4)
        return;
    uint32_t word;
    std::memcpy(&word, value, 4);
    float result = 0.0f;
    if (word != 0) {
        uint32_t fraction = (word >> 9) & 0x3FFFFF;
        int exponent = static_cast<int>(word & 0x1FF);
        double v = std::ldexp(1.0 + fraction / 4194304.0, exponent - 256);
        if (word & 0x80000000u)
            v = -v;
        result = static_cast<float>(v);
    }
    std::memcpy(value, &result, 4);
}

// Walks the bytes from last to first, adding low nibble then high nibble at rising powers of ten.
// The last byte's low nibble is the sign, and only 0xD means negative. With an even digit count,
// the first byte's high nibble is padding and is skipped. For example, digits 4 with bytes 01 23
// 4D gives 4, 34, 234, 1234, and so -1234.
int NUMCNV_packed_to_int64(const void* bytes, int32_t length, int32_t digits, int64_t* out)
{
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    if (length <= 0) {
        *out = 0;
        return 1;
    }
    uint64_t sum = 0, power = 1;
    bool negative = false;
    for (int32_t i = length - 1; i >= 0; --i) {
        int low = b[i] & 0x0F, high = b[i] >> 4;
        if (i == length - 1) {
            negative = low == 0x0D;
        } else {
            if (low > 9)
                return 0;
            sum += power * static_cast<uint64_t>(low);
            power *= 10;
        }
        if (i == 0 && digits % 2 == 0)
            break;
        if (high > 9)
            return 0;
        sum += power * static_cast<uint64_t>(high);
        power *= 10;
    }
    *out = static_cast<int64_t>(negative ? 0 - sum : sum);
    return 1;
}

int NUMCNV_digits_to_packed(const char* digits, int32_t count, void* out, int32_t outSize, int negative)
{
    // The packed form needs count / 2 + 1 bytes. For example, 3 digits take 2 bytes (12 3C) and 4
    // digits take 3 bytes (01 23 4D).
    if (count <= 0 || outSize < count / 2 + 1)
        return 0;
    unsigned char* b = static_cast<unsigned char*>(out);
    // The output is cleared before any digit is checked, so a 0 return can leave out zeroed or
    // partly filled.
    std::memset(b, 0, static_cast<size_t>(count / 2 + 1));
    if (!isDigit(digits[0]))
        return 0;
    // Nibble positions: an even count starts one nibble in, so that the sign
    // always takes the low nibble of the last byte.
    int32_t start = count % 2 == 0 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!isDigit(digits[i]))
            return 0;
        int32_t pos = start + i;
        unsigned char d = static_cast<unsigned char>(digits[i] - '0');
        b[pos / 2] |= pos % 2 == 0 ? static_cast<unsigned char>(d << 4) : d;
    }
    // The sign nibble lands at nibble position start + count. That position is always odd, so it
    // is always the low nibble of the last byte.
    b[(start + count) / 2] |= negative ? 0x0D : 0x0C;
    return 1;
}

// Every type except 134 works on a local copy of at most 100 bytes. Types 152 and 154 modify that
// copy to clear the sign bit, so the caller's value is never changed.
int NUMCNV_column_to_int64(int64_t* out, const void* value, int32_t length, int32_t digits, int16_t dataType)
{
    if (length < 0 || length > kWorkSize)
        return 0;
    char work[kWorkSize];
    std::memcpy(work, value, static_cast<size_t>(length));
    switch (dataType) {
    // Variable-length numeric text: a host-order 16-bit length, then the text. A zero or negative
    // length yields value 0. A length that claims more bytes than follow is not convertible.
    case 64: {
        if (length < 2)
            return 0;
        int16_t textLength;
        std::memcpy(&textLength, work, 2);
        if (textLength <= 0) {
            *out = 0;
            return 1;
        }
        if (textLength > length - 2)
            return 0;
        return readNumericText(work + 2, textLength, out);
    }
    case 130:
    case 131: {
        if (length < 2)
            return 0;
        if (dataType == 130) {
            int16_t v;
            std::memcpy(&v, work, 2);
            *out = v;
        } else {
            uint16_t v;
            std::memcpy(&v, work, 2);
            *out = v;
        }
        return 1;
    }
    case 132:
    case 133: {
        if (length < 4)
            return 0;
        if (dataType == 132) {
            int32_t v;
            std::memcpy(&v, work, 4);
            *out = v;
        } else {
            uint32_t v;
            std::memcpy(&v, work, 4);
            *out = v;
        }
        return 1;
    }
    case 134:
        if (length < 8)
            return 0;
        std::memcpy(out, work, 8);
        return 1;
    case 150:
    case 151:
        // For 151, the leading sign is read by NUMCNV_getNumeric itself.
        return readNumericText(work, length, out);
    case 152:
    case 154: {
        if (length < 1)
            return 0;
        int signAt = dataType == 152 ? 0 : length - 1;
        // The sign lives in the top bit of one digit character. Clearing it leaves a plain digit
        // that the text reader accepts.
        bool negative = (static_cast<unsigned char>(work[signAt]) & 0x80) != 0;
        work[signAt] = static_cast<char>(static_cast<unsigned char>(work[signAt]) & 0x7F);
        int64_t v;
        if (!readNumericText(work, length, &v))
            return 0;
        *out = negative ? -v : v;
        return 1;
    }
    case 153: {
        if (length < 1)
            return 0;
        // The last character is the sign: only "-" makes the value negative, and any other
        // character is taken as positive. Only the first length - 1 characters are read as digits.
        bool negative = work[length - 1] == '-';
        int64_t v;
        if (!readNumericText(work, length - 1, &v))
            return 0;
        *out = negative ? -v : v;
        return 1;
    }
    case 155:
        return NUMCNV_packed_to_int64(work, length, digits, out);
    default:
        return 1;
    }
}

int NUMCNV_column_to_binary(void* out, const void* value, int32_t length, int16_t dataType, int32_t width,
                            int32_t digits)
{
    // Float types are copied byte for byte, with length bytes and no width check. Every other type
    // goes through NUMCNV_column_to_int64 and is then truncated to width bytes.
    if (dataType == 140 || dataType == 141) {
        if (length < 0)
            return 0;
        std::memcpy(out, value, static_cast<size_t>(length));
        return 1;
    }
    if (width != 2 && width != 4 && width != 8)
        return 0;
    int64_t v = 0;
    if (!NUMCNV_column_to_int64(&v, value, length, digits, dataType))
        return 0;
    // Host order is little-endian: the low bytes come first.
    std::memcpy(out, &v, static_cast<size_t>(width));
    return 1;
}

// The return convention is inverted from most functions here: 0 means success and 1 means failure.
// written is set only on success.
int NUMCNV_int64_to_decimal_column(int64_t value, char* out, int32_t length, int16_t dataType, int32_t digits,
                                   int32_t* written)
{
    bool negative = value < 0;
    uint64_t mag = magnitude(value);
    if (length <= 0)
        return 1;
    switch (dataType) {
    case 150:
        if (negative)
            return 1;
        if (!writePadded(out, length, mag))
            return 1;
        break;
    case 151:
        // A leading sign takes one character, so the digits get length - 1 positions. For example,
        // -42 at length 5 gives "-0042".
        if (!writePadded(out + 1, length - 1, mag))
            return 1;
        out[0] = negative ? '-' : '+';
        break;
    case 153:
        if (!writePadded(out, length - 1, mag))
            return 1;
        out[length - 1] = negative ? '-' : '+';
        break;
    case 152:
    case 154:
        // The digits fill the whole length, and a negative value sets bit 7 of the first (152) or
        // last (154) character. For example, -42 at length 4 gives "0042" with its first "0"
        // marked.
        if (!writePadded(out, length, mag))
            return 1;
        if (negative) {
            int at = dataType == 152 ? 0 : length - 1;
            out[at] = static_cast<char>(static_cast<unsigned char>(out[at]) | 0x80);
        }
        break;
    case 155: {
        // The digits are zero-padded into a 20-byte work area before packing, so at most 19 digits
        // are allowed. length acts as the packed output's capacity.
        if (digits <= 0 || digits > 19)
            return 1;
        char work[20];
        if (!writePadded(work, digits, mag))
            return 1;
        if (!NUMCNV_digits_to_packed(work, digits, out, length, negative))
            return 1;
        break;
    }
    default:
        return 1;
    }
    *written = length;
    return 0;
}

// The binary types check their own ranges and ignore length. The decimal types depend on
// NUMCNV_int64_to_decimal_column.
int NUMCNV_int64_to_column(int64_t value, void* out, int32_t length, int16_t dataType, int32_t digits)
{
    switch (dataType) {
    case 130: {
        if (value < INT16_MIN || value > INT16_MAX)
            return 0;
        int16_t v = static_cast<int16_t>(value);
        std::memcpy(out, &v, 2);
        return 1;
    }
    case 131: {
        if (value < 0 || value > UINT16_MAX)
            return 0;
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(out, &v, 2);
        return 1;
    }
    case 132: {
        if (value < INT32_MIN || value > INT32_MAX)
            return 0;
        int32_t v = static_cast<int32_t>(value);
        std::memcpy(out, &v, 4);
        return 1;
    }
    case 133: {
        if (value < 0 || value > static_cast<int64_t>(UINT32_MAX))
            return 0;
        uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(out, &v, 4);
        return 1;
    }
    case 134:
        std::memcpy(out, &value, 8);
        return 1;
    default: {
        // Written into a work area first so that a failure leaves out untouched.
        if (length <= 0 || length > kWorkSize)
            return 0;
        char work[kWorkSize];
        int32_t written = 0;
        if (NUMCNV_int64_to_decimal_column(value, work, length, dataType, digits, &written) != 0)
            return 0;
        std::memcpy(out, work, static_cast<size_t>(written));
        return 1;
    }
    }
}

int NUMCNV_double_to_numeric(const void* value, int64_t* out, int16_t* scale)
{
    double d;
    std::memcpy(&d, value, 8);
    char work[50];
    // "%.22g" prints enough digits to show the double's exact decimal expansion where it fits. A
    // large or tiny value prints in exponent form, which NUMCNV_getNumeric rejects.
    int n = std::snprintf(work, sizeof work, "%.22g", d);
    if (n < 0 || n >= static_cast<int>(sizeof work))
        n = static_cast<int>(std::strlen(work));
    return NUMCNV_getNumeric(work, n, out, scale, 0);
}

int NUMCNV_text_to_double(const char* text, int32_t length, double* out)
{
    // The text is copied so that atof sees a terminator. Lengths are clamped to 0..255, so an
    // over-long text is read only up to its first 255 characters.
    char work[256];
    if (length < 0)
        length = 0;
    if (length > 255)
        length = 255;
    std::memcpy(work, text, static_cast<size_t>(length));
    work[length] = '\0';
    *out = std::atof(work);
    return 1;
}

int NUMCNV_float_to_text(char* out, const void* value, int32_t size)
{
    if (size == 4) {
        float f;
        std::memcpy(&f, value, 4);
        return std::sprintf(out, "%.14g", static_cast<double>(f));
    }
    double d;
    std::memcpy(&d, value, 8);
    // Any size other than 4 is read as an 8-byte double. A negative double gets one significant
    // digit fewer.
    return std::sprintf(out, d < 0 ? "%.15g" : "%.16g", d);
}

void NUMCNV_scaled_int_to_text(char* out, const void* value, int16_t scale, int32_t width, int isSigned)
{
    int64_t v;
    if (width == 1) {
        uint8_t b;
        std::memcpy(&b, value, 1);
        // A narrow value is widened with or without sign extension, depending on isSigned. An
        // 8-byte value is taken as signed whatever isSigned says.
        v = isSigned ? static_cast<int64_t>(static_cast<int8_t>(b)) : b;
    } else if (width == 2) {
        uint16_t b;
        std::memcpy(&b, value, 2);
        v = isSigned ? static_cast<int64_t>(static_cast<int16_t>(b)) : b;
    } else if (width == 4) {
        uint32_t b;
        std::memcpy(&b, value, 4);
        v = isSigned ? static_cast<int64_t>(static_cast<int32_t>(b)) : b;
    } else {
        std::memcpy(&v, value, 8);
    }
    if (v < 0)
        *out++ = '-';
    uint64_t mag = magnitude(v);
    // The magnitude is split at 10^scale, and the fraction is zero-padded to scale digits. For
    // example, -12345 with scale 2 gives "-123.45", and 5 with scale 3 gives "0.005".
    if (scale > 0) {
        // Beyond 19 decimals the whole magnitude is the fraction.
        uint64_t whole = 0, fraction = mag;
        if (scale <= 19) {
            uint64_t p = static_cast<uint64_t>(NUMCNV_power_of_ten(scale));
            whole = mag / p;
            fraction = mag % p;
        }
        std::sprintf(out, "%" PRIu64 ".%0*" PRIu64, whole, static_cast<int>(scale), fraction);
    } else {
        int n = std::sprintf(out, "%" PRIu64, mag);
        // Zeros appended rather than multiplied, so no value can overflow.
        if (scale < 0 && mag != 0) {
            std::memset(out + n, '0', static_cast<size_t>(-scale));
            out[n - scale] = '\0';
        }
    }
}

int NUMCNV_decimal_column_to_text(char* out, const void* value, int16_t dataType, int16_t scale, int32_t length,
                                  int32_t digits)
{
    int64_t v = 0;
    if (!NUMCNV_column_to_int64(&v, value, length, digits, dataType))
        return 0;
    NUMCNV_scaled_int_to_text(out, &v, scale, 8, dataType != 150);
    return 1;
}

char* NUMCNV_int64_to_hex_text(int64_t value, char* out, int32_t digits)
{
    // digits is clamped to 0..16. The low 32 bits are always printed as 8 digits whenever the high
    // half is non-zero or more than 8 digits are asked for. For example, 0x1000000FF with digits 4
    // gives "0x100000FF", and 255 with digits 4 gives "0x00FF".
    int n = digits < 0 ? 0 : digits > 16 ? 16 : digits;
    std::memset(out, 0, static_cast<size_t>(n + 1));
    uint64_t u = static_cast<uint64_t>(value);
    unsigned high = static_cast<unsigned>(u >> 32), low = static_cast<unsigned>(u & 0xFFFFFFFFu);
    if (high != 0 || n > 8) {
        int width = n - 8 > 0 ? n - 8 : 0;
        std::sprintf(out, "0x%0*X%08X", width, high, low);
    } else {
        std::sprintf(out, "0x%0*X", n, low);
    }
    return out;
}

int NUMCNV_bytes_to_decimal_text(const void* bytes, char* out, int32_t count)
{
    out[0] = '\0';
    if (count > 8)
        return 0;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    // The bytes are accumulated big-endian, so 01 00 gives 256. The return value only reports
    // whether any byte was neither 0 nor a blank; the number is written either way.
    uint64_t v = 0;
    int meaningful = 0;
    for (int32_t i = 0; i < count; ++i) {
        v = (v << 8) | b[i];
        if (b[i] != 0 && b[i] != ' ')
            meaningful = 1;
    }
    std::sprintf(out, "%" PRIu64, v);
    return meaningful;
}

void NUMCNV_bytes_to_hex(const void* bytes, int32_t count, char* out, int32_t* outLength)
{
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    int32_t n = count < 0 ? 0 : count;
    for (int32_t i = 0; i < n; ++i) {
        out[2 * i] = kHex[b[i] >> 4];
        out[2 * i + 1] = kHex[b[i] & 0x0F];
    }
    out[2 * n] = '\0';
    if (outLength)
        *outLength = 2 * n;
}

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// A trailing odd character, or a second character that is not hex, still stores the first digit's
// value as a byte and then stops. For example, "1F3" stores 1F and 03, so count is 2.
void NUMCNV_hex_to_bytes(const char* hex, int32_t length, void* out, int32_t* count)
{
    unsigned char* b = static_cast<unsigned char*>(out);
    int32_t stored = 0;
    for (int32_t i = 0; i < length; i += 2) {
        int high = hexValue(hex[i]);
        if (high < 0)
            break;
        int low = i + 1 < length ? hexValue(hex[i + 1]) : -1;
        b[stored++] = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
        if (low < 0)
            break;
    }
    if (count)
        *count = stored;
}

int64_t NUMCNV_power_of_ten(int16_t n)
{
    // The multiplication is done in unsigned arithmetic, so a large n wraps instead of overflowing
    // a signed value.
    uint64_t p = 1;
    for (int16_t i = 0; i < n; ++i)
        p *= 10;
    return static_cast<int64_t>(p);
}

void adjust_scale(int64_t* value, int16_t targetScale, int16_t currentScale)
{
    if (TDEBUG_on(0x0100))
        TDEBUG_traceString(__FILE__, __LINE__, "adjust_scale");
    int64_t v = *value;
    // When shrinking, the value is divided by ten for all but the last dropped digit. Then 5 is
    // added away from zero and the value is divided once more. For example, 1235 going from scale
    // 3 to scale 1 becomes 123, then 128, then 12. And 125 going from scale 2 to scale 1 becomes
    // 130, then 13. Only the first dropped digit affects the rounding.
    if (targetScale < currentScale) {
        for (int i = 0; i < currentScale - targetScale - 1; ++i)
            v /= 10;
        v += v < 0 ? -5 : 5;
        v /= 10;
    } else if (targetScale > currentScale) {
        for (int i = 0; i < targetScale - currentScale; ++i)
            v = static_cast<int64_t>(static_cast<uint64_t>(v) * 10);
    }
    *value = v;
}

int64_t NUMCNV_read_int64(const void* bytes)
{
    int64_t v;
    // The 8 bytes are read in host order from a possibly unaligned address.
    std::memcpy(&v, bytes, 8);
    return v;
}

int32_t NUMCNV_round_up_even(int32_t n)
{
    // An odd n, negative ones included, moves one step toward positive infinity. For example, 7
    // gives 8 and -3 gives -2.
    return n % 2 == 0 ? n : n + 1;
}
