/*
 * Turns one SQLite value into the canonical bytes of a comparison format, and turns such bytes
 * into a key whose unsigned byte order is the comparator's order. Depending on the format,
 * encodeValue canonicalises decimals, writes shortest double text or raw double bits, trims text,
 * or normalises ISO timestamps. sortKeyOfEncoded then reads that output back, so its input must be
 * what encodeValue wrote for the same format. Scratch strings are thread_local and reused, so
 * encoding allocates nothing once the buffers have grown.
 */
#include "agent/ValueEncoder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sqlite3.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void rightTrimBlanks(const char* p, int32_t* n)
{
    // Only spaces are trimmed; tabs and other whitespace stay.
    while (*n > 0 && p[*n - 1] == ' ')
        --*n;
}

// Text form of a number value for the text formats.
void textOfNumber(const SqlValue& v, std::string& out)
{
    char buf[64];
    // A double gets its shortest round-trip digits, so 0.1 gives "0.1".
    std::to_chars_result r = v.type == SQLITE_INTEGER ? std::to_chars(buf, buf + sizeof buf, v.integer)
                                                      : std::to_chars(buf, buf + sizeof buf, v.real);
    out.assign(buf, size_t(r.ptr - buf));
}

bool valueAsDouble(const SqlValue& v, double* d)
{
    if (v.type == SQLITE_INTEGER) {
        *d = double(v.integer);
        return true;
    }
    if (v.type == SQLITE_FLOAT) {
        *d = v.real;
        return std::isfinite(v.real);
    }
    // A NUL-ended copy for strtod, in a buffer kept per thread (rows are
    // encoded one after the other, never allocating once it has grown).
    thread_local std::string text;
    // Text and blob bytes alike are read as number text once spaces are trimmed from both ends; an
    // all-blank value fails.
    const char* first = v.bytes;
    const char* last = v.bytes + v.length;
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    if (first == last)
        return false;
    text.assign(first, size_t(last - first));
    const char* p = text.c_str();
    char* end = nullptr;
    *d = strtod(p, &end);
    // The whole trimmed text must be consumed, and the result must be finite.
    if (end == p || *end != '\0' || !std::isfinite(*d))
        return false;
    // strtod reads hexadecimal numbers, infinities and nans: only decimals count.
    for (const char* c = p; *c; ++c)
        if (!(isDigit(*c) || *c == '.' || *c == '-' || *c == '+' || *c == 'e' || *c == 'E'))
            return false;
    return true;
}

// Shortest round-trip text of a double, lower-case exponent where needed.
void decFloatText(double d, std::string& out)
{
    if (d == 0)
        d = 0; // -0.0 reads as 0
    char buf[64];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d);
    out.assign(buf, size_t(r.ptr - buf));
}

int twoDigits(const char* p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

bool allDigits(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (!isDigit(p[i]))
            return false;
    return true;
}

// ISO date and time text: YYYY-MM-DD, then optionally T or blank and HH:MM,
// :SS and a fraction; a trailing Z is allowed. Writes the canonical form.
bool encodeTimestamp(const char* p, int32_t n, bool dateOnly, std::string& out)
{
    // Blanks at both ends and one trailing Z are dropped before the fixed positions are checked.
    while (n > 0 && *p == ' ')
        ++p, --n;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    if (n > 0 && p[n - 1] == 'Z')
        --n;
    if (n < 10 || !allDigits(p, 4) || p[4] != '-' || !allDigits(p + 5, 2) || p[7] != '-' || !allDigits(p + 8, 2))
        return false;
    int month = twoDigits(p + 5), day = twoDigits(p + 8);
    // The month must lie in 1 to 12 and the day in 1 to 31.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    char time[16] = "00:00:00";
    char fraction[7] = "000000";
    int32_t i = 10;
    if (i < n) {
        if ((p[i] != 'T' && p[i] != ' ') || n < i + 6 || !allDigits(p + i + 1, 2) || p[i + 3] != ':' ||
            !allDigits(p + i + 4, 2))
            return false;
        // The hour may go up to 24 and the minutes up to 59.
        if (twoDigits(p + i + 1) > 24 || twoDigits(p + i + 4) > 59)
            return false;
        memcpy(time, p + i + 1, 5);
        i += 6;
        if (i < n) {
            if (p[i] != ':' || n < i + 3 || !allDigits(p + i + 1, 2) || twoDigits(p + i + 1) > 59)
                return false;
            memcpy(time + 6, p + i + 1, 2);
            i += 3;
            if (i < n) {
                // Everything after the point must be digits; only the first six are kept, and a
                // shorter fraction is padded with zeros, so ".5" becomes 500000.
                if (p[i] != '.' || i + 1 >= n || !allDigits(p + i + 1, n - i - 1))
                    return false;
                for (int k = 0; k < 6 && i + 1 + k < n; ++k)
                    fraction[k] = p[i + 1 + k];
                i = n;
            }
        }
    }
    out.assign(p, 10);
    // The Date format keeps only YYYY-MM-DD, though any time part was still checked.
    if (dateOnly)
        return true;
    // The output is YYYY-MM-DD HH:MM:SS.ffffff, so an input of the form YYYY-MM-DDTHH:MM gets
    // seconds and fraction of zeros.
    out += ' ';
    out.append(time, 8);
    out += '.';
    out.append(fraction, 6);
    return true;
}

void putBigEndian64(uint64_t bits, std::string& out)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = char(bits >> (56 - 8 * i));
    out.assign(b, 8);
}

// A double's bits turned so that unsigned byte order is numeric order.
void sortableDouble(double d, std::string& out)
{
    if (d == 0)
        d = 0;
    uint64_t bits;
    memcpy(&bits, &d, 8);
    // A negative double has all bits inverted, so a larger magnitude sorts lower; a positive one
    // gets the sign bit set, so it sorts above every negative. For example, 1.0 (0x3FF0…) becomes
    // 0xBFF0…, and -1.0 (0xBFF0…) becomes 0x400F….
    bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
    putBigEndian64(bits, out);
}

} // namespace

bool canonicalDecimal(const char* text, size_t length, std::string& out)
{
    const char* p = text;
    const char* end = text + length;
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    bool negative = false;
    // One leading sign is taken, and only '-' makes the value negative.
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // Digits without the point, and how many of them precede it.
    char digits[400];
    int count = 0, pointAt = -1;
    bool any = false;
    for (; p < end && (isDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            if (pointAt >= 0)
                return false;
            pointAt = count;
            continue;
        }
        any = true;
        if (count == 0 && *p == '0' && pointAt < 0)
            continue; // leading zero of the integer part
        // More than 400 kept digits are refused.
        if (count >= int(sizeof digits))
            return false;
        digits[count++] = *p;
    }
    if (!any)
        return false;
    // Without a point, every digit belongs to the integer part.
    if (pointAt < 0)
        pointAt = count;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < end && (*p == '-' || *p == '+'))
            expNegative = *p++ == '-';
        if (p == end)
            return false;
        for (; p < end && isDigit(*p); ++p) {
            exponent = exponent * 10 + (*p - '0');
            // An exponent above 400 in magnitude is refused, which bounds how far point can move.
            if (exponent > 400)
                return false;
        }
        if (expNegative)
            exponent = -exponent;
    }
    // Anything left over, such as a letter or a second exponent, means the text is no number.
    if (p != end)
        return false;
    long point = pointAt + exponent; // integer digits count, may be <0 or > count
    // Drop leading zeros (they came after the point) and trailing zeros.
    int first = 0;
    while (first < count && digits[first] == '0')
        ++first;
    int last = count;
    while (last > first && digits[last - 1] == '0')
        --last;
    out.clear();
    // If every digit is zero the result is "0" with no sign, so "-0.00" and "0" encode alike.
    if (first == last) {
        out = "0";
        return true;
    }
    if (negative)
        out += '-';
    // For "+1.50e1": digits 150, pointAt 1, exponent 1, so point is 2, first 0 and last 2, and the
    // second branch writes "15". For "-12.5e-3": point is -1, so the first branch writes
    // "-0.0125".
    if (point <= first) {
        out += "0.";
        out.append(size_t(first - point), '0');
        out.append(digits + first, size_t(last - first));
    } else if (point >= last) {
        out.append(digits + first, size_t(last - first));
        out.append(size_t(point - last), '0');
    } else {
        out.append(digits + first, size_t(point - first));
        out += '.';
        out.append(digits + point, size_t(last - point));
    }
    return true;
}

bool canonicalDecimalOfDouble(double value, std::string& out)
{
    if (!std::isfinite(value))
        return false;
    char buf[64];
    // Scientific form gives the shortest round-trip digits as d.ddde±XX, which canonicalDecimal
    // reads; 0.1 becomes "1e-01" and then "0.1".
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return canonicalDecimal(buf, size_t(r.ptr - buf), out);
}

bool encodeValue(const SqlValue& value, QVFormat::Format format, bool truncateSpaces, std::string& out, bool* isNull)
{
    *isNull = false;
    // A null value answers true with isNull set and out empty, whatever the format.
    if (value.type == SQLITE_NULL) {
        *isNull = true;
        out.clear();
        return true;
    }
    bool isNumber = value.type == SQLITE_INTEGER || value.type == SQLITE_FLOAT;
    switch (format) {
    case QVFormat::Number:
        // An integer prints exactly, with no point and no leading zeros, the same form
        // canonicalDecimal writes.
        if (value.type == SQLITE_INTEGER) {
            char buf[32];
            std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value.integer);
            out.assign(buf, size_t(r.ptr - buf));
            return true;
        }
        if (value.type == SQLITE_FLOAT)
            return canonicalDecimalOfDouble(value.real, out);
        // Text and blob bytes must hold a decimal number.
        return canonicalDecimal(value.bytes, size_t(value.length), out);
    case QVFormat::DecFloat: {
        double d;
        if (!valueAsDouble(value, &d))
            return false;
        decFloatText(d, out);
        return true;
    }
    case QVFormat::Float: {
        double d;
        if (!valueAsDouble(value, &d))
            return false;
        // Eight bytes of the double, most significant first, with -0.0 folded to +0.
        putBigEndian64(floatBits(d), out);
        return true;
    }
    case QVFormat::String:
    case QVFormat::StringEn:
    case QVFormat::Clob: {
        // A number becomes its text, so a number and the same text encode alike; truncateSpaces
        // applies only to text and blob bytes.
        if (isNumber) {
            textOfNumber(value, out);
        } else {
            int32_t n = value.length;
            if (truncateSpaces)
                rightTrimBlanks(value.bytes, &n);
            out.assign(value.bytes, size_t(n));
        }
        // An empty string_en value counts as null but still answers true, with out empty.
        if (format == QVFormat::StringEn && out.empty())
            *isNull = true;
        return true;
    }
    case QVFormat::TimeStamp:
    case QVFormat::DateTime:
    case QVFormat::Date:
        // The timestamp formats accept only text or blob values, never a number.
        if (isNumber)
            return false;
        return encodeTimestamp(value.bytes, value.length, format == QVFormat::Date, out);
    default:
        // Any other format passes the bytes through unchanged, and a number as its text.
        if (isNumber)
            textOfNumber(value, out);
        else
            out.assign(value.bytes, size_t(value.length));
        return true;
    }
}

void sortKeyOfEncoded(QVFormat::Format format, const char* encoded, size_t length, std::string& out)
{
    switch (format) {
    case QVFormat::Number: {
        // Sign class, then for a non-zero number its decimal exponent and its
        // digits; a negative number's bytes are inverted and end with 0xFF so
        // that more digits sort first.
        const char* p = encoded;
        const char* end = encoded + length;
        // For example, "15" gives 02 80 02 '1' '5': class 02, then the exponent 2 biased by 32768,
        // then the digits. Zero's single 01 sits between the negatives' 00 and the positives' 02.
        bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        if (end - p == 1 && *p == '0') {
            out.assign(1, '\x01');
            return;
        }
        const char* dot = static_cast<const char*>(memchr(p, '.', size_t(end - p)));
        long exponent;
        thread_local std::string digits;
        // For a value below one, the exponent is minus the count of zeros after the point, so
        // "0.0025" gives exponent -2 and digits "25".
        if (dot && dot - p == 1 && *p == '0') { // 0.00ddd
            const char* q = dot + 1;
            while (q < end && *q == '0')
                ++q;
            exponent = -(q - dot - 1);
            digits.assign(q, size_t(end - q));
        } else {
            // Otherwise the exponent is the count of integer digits, and the digits run on past
            // the point, so "1.5" gives exponent 1 and digits "15".
            exponent = (dot ? dot : end) - p;
            digits.assign(p, size_t((dot ? dot : end) - p));
            if (dot)
                digits.append(dot + 1, size_t(end - dot - 1));
        }
        uint16_t e = uint16_t(exponent + 32768);
        out.clear();
        out += negative ? '\x00' : '\x02';
        if (negative) {
            e = uint16_t(~e);
            for (char& c : digits)
                c = char(0xFF - (unsigned char)c);
            // Inverting the exponent and digits reverses the order for negatives. The closing 0xFF
            // makes -1.5 (CE CA FF) sort before -1 (CE FF).
            digits += '\xFF';
        }
        out += char(e >> 8);
        out += char(e & 0xFF);
        out += digits;
        return;
    }
    case QVFormat::DecFloat: {
        thread_local std::string text;
        text.assign(encoded, length);
        // DecFloat text is parsed back to its double and keyed as a double.
        sortableDouble(strtod(text.c_str(), nullptr), out);
        return;
    }
    case QVFormat::Float: {
        uint64_t bits = 0;
        // The bytes are reassembled most significant first, as putBigEndian64 wrote them.
        for (size_t i = 0; i < 8 && i < length; ++i)
            bits = (bits << 8) | (unsigned char)encoded[i];
        double d;
        memcpy(&d, &bits, 8);
        sortableDouble(d, out);
        return;
    }
    default:
        // Every other format is its own key: bytes compare unsigned, and a shorter prefix sorts
        // first.
        out.assign(encoded, length);
        return;
    }
}
