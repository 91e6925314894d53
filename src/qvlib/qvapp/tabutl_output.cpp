// Column values as text, for statements and listings (component
// qvapp.tabutl).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvlib/qvapp/recutl_types.h"
#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/numcnv.h"
#include "qvlib/qvstd/strutl.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvulib/ulib.h"

namespace {

// Text values are cut to this many bytes, which keeps the hex form ("0x", two digits per byte,
// terminator) within QV_COL_TEXT_MAX.
const uint32_t kValueLimit = 4070;

// memcpy reads the two bytes in native order without needing an aligned address.
int16_t read16(const unsigned char* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

bool isTextType(int16_t type)
{
    // Codes 128 to 190 are the numeric types handled by numberText. Every other code is treated as
    // text.
    return type < 128 || type > 190;
}

// The value of a text column: its bytes and length, after the length field
// of a varying type.
const unsigned char* textValue(const unsigned char* p, const col_def* col, uint32_t* length)
{
    *length = col->bin_len;
    // Types 64, 65 and 191 start with a 2-byte length, read as unsigned, so up to 65535. Other
    // text types use bin_len.
    if (col->data_type == 64 || col->data_type == 65 || col->data_type == 191) {
        *length = static_cast<uint16_t>(read16(p));
        p += 2;
    }
    return p;
}

// Numbers (floats, decimal text, binary integers) as text; false when a
// decimal value cannot be converted.
bool numberText(const unsigned char* p, const col_def* col, char* out)
{
    // Codes 140 and 141 go to the float converter, and 150 to 155 to the decimal converter, whose
    // zero result means failure. Every other numeric code is a scaled binary integer, whose last
    // flag argument is 0 only for codes 131 and 133.
    const int16_t type = col->data_type;
    if (type == 140 || type == 141) {
        NUMCNV_float_to_text(out, p, static_cast<int32_t>(col->bin_len));
        return true;
    }
    if (type >= 150 && type <= 155)
        return NUMCNV_decimal_column_to_text(out, p, type, col->scale, static_cast<int32_t>(col->int_len),
                                             static_cast<int32_t>(col->tab_len)) != 0;
    NUMCNV_scaled_int_to_text(out, p, col->scale, static_cast<int32_t>(col->bin_len),
                              type == 131 || type == 133 ? 0 : 1);
    return true;
}

// out needs 3 + 2 × length characters. Each snprintf writes two digits and a terminator that the
// next pair overwrites, so bytes 0x0A 0xFF give "0x0aff".
void writeHex(const unsigned char* value, uint32_t length, char* out)
{
    char* p = out;
    *p++ = '0';
    *p++ = 'x';
    for (uint32_t i = 0; i < length; ++i, p += 2)
        std::snprintf(p, 3, "%02x", value[i]);
    *p = '\0';
}

bool anyUnprintable(const unsigned char* value, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        if (!qvIsPrint(value[i]))
            return true;
    return false;
}

// The value quoted for the mode (see qvOutputColASCIIFormat).
void writeQuoted(const unsigned char* value, uint32_t length, char* out, int mode, bool converted, const char* nullText,
                 const char* invalidText)
{
    // The output option code decides what happens to unprintable bytes: 0 keeps them, 8 and 7
    // replace the whole value with nullText or invalidText, a printable code replaces the byte, an
    // unprintable code below 0x80 ends the value, and a code at or above 0x80 keeps the byte. Text
    // from an nchar conversion is exempt.
    const int8_t code = qvGetColumnOutputOptions()->code;
    const bool quoting = mode == 1 || mode == 2;
    size_t w = 0;
    if (quoting)
        out[w++] = '\'';
    // The first character of the value overwrites this placeholder blank.
    out[w++] = ' ';
    // end marks the position after the last non-blank character, so trailing blanks are trimmed.
    // "ab  " in mode 1 gives 'ab', and an empty or all-blank value gives ' '.
    const size_t start = w - 1;
    size_t end = start + 1; // a value of blanks keeps one blank
    w = start;
    // put moves end forward, so doubled quotes and entities are never trimmed as blanks.
    auto put = [&](const char* text) {
        for (; *text; ++text)
            out[w++] = *text;
        end = w;
    };
    for (uint32_t i = 0; i < length; ++i) {
        unsigned char c = value[i];
        if (!qvIsPrint(c) && !converted && code != 0) {
            if (code == 8) {
                // Copying from the start of out also discards the opening quote already written.
                std::strcpy(out, nullText);
                return;
            }
            if (code == 7) {
                std::strcpy(out, invalidText);
                return;
            }
            const unsigned char replacement = static_cast<unsigned char>(code);
            if (qvIsPrint(replacement))
                c = replacement;
            else if (replacement < 0x80)
                break; // an unprintable replacement code ends the value here
        }
        // Mode 1 doubles quotes, so O'Brien becomes 'O''Brien'. Mode 2 blanks them, giving 'O
        // Brien'.
        if (c == '\'' && mode == 1) {
            put("''");
            continue;
        }
        if (c == '\'' && mode == 2)
            c = ' ';
        // Mode 4 is unquoted and escapes only these four characters.
        if (mode == 4) {
            const char* entity = c == '"'   ? "&quot;"
                                 : c == '<' ? "&lt;"
                                 : c == '>' ? "&gt;"
                                 : c == '&' ? "&amp;"
                                            : nullptr;
            if (entity != nullptr) {
                put(entity);
                continue;
            }
        }
        out[w++] = static_cast<char>(c);
        if (c != ' ')
            end = w;
    }
    w = end;
    if (quoting)
        out[w++] = '\'';
    out[w] = '\0';
}

} // namespace

void qvOutputColASCIIFormat(const void* value, char* out, const col_def* col, const char* nullText,
                            const char* invalidText, int mode, int raw, int nchar)
{
    const unsigned char* p = static_cast<const unsigned char*>(value);
    // The checks run in a fixed order: the LOB marker, the null indicator, numbers, the length
    // cap, the raw copy, nchar conversion, hex, period, and finally quoting.
    if (col->io.lob_in_mem != 0) {
        std::strcpy(out, "(LOB too long)");
        return;
    }
    // Columns that allow null carry a 2-byte indicator before the value; a nonzero indicator means
    // null.
    if (col->null) {
        if (read16(p) != 0) {
            std::strcpy(out, nullText);
            return;
        }
        p += 2;
    }
    if (!isTextType(col->data_type)) {
        if (!numberText(p, col, out)) {
            // When a decimal value fails to convert, the option's width chooses the text: 8 gives
            // nullText, 7 gives invalidText, and any other value is printed as a number.
            const int16_t failure = qvGetColumnOutputOptions()->width;
            if (failure == 8)
                std::strcpy(out, nullText);
            else if (failure == 7)
                std::strcpy(out, invalidText);
            else
                std::sprintf(out, "%hd", failure);
        }
        return;
    }
    uint32_t length = 0;
    const unsigned char* text = textValue(p, col, &length);
    // A value of 5000 bytes, for example, is cut to 4070.
    if (length > kValueLimit)
        length = kValueLimit;
    // The raw copy keeps the bytes as they are, with no quoting, escaping or hex.
    if (raw) {
        std::memcpy(out, text, length);
        out[length] = '\0';
        return;
    }
    std::vector<char> converted;
    const bool ncharText = nchar && qvIsNcharColumn(col);
    // The value is treated as 2-byte units, with room for three output bytes per unit plus one. A
    // written count of zero or less leaves an empty value.
    if (ncharText) {
        const int32_t units = static_cast<int32_t>(length / 2);
        converted.resize(static_cast<size_t>(units) * 3 + 1);
        int32_t status = 0;
        const int32_t written =
            ULIB_fromUnicode(0, converted.data(), static_cast<int32_t>(converted.size()), text, units, &status);
        text = reinterpret_cast<const unsigned char*>(converted.data());
        length = written > 0 ? static_cast<uint32_t>(written) : 0;
    }
    const int8_t code = qvGetColumnOutputOptions()->code;
    // Hex is used only for binary_input columns with option code 0, and only when the type code is
    // not 0 or 64, the column is nchar or binary, or any byte is unprintable. It works on the
    // bytes after any nchar conversion.
    if (col->binary_input && code == 0 &&
        ((col->data_type != 0 && col->data_type != 64) || qvIsNcharColumn(col) || qvIsBinaryColumn(col) ||
         anyUnprintable(text, length))) {
        writeHex(text, length, out);
        return;
    }
    if (qvIsPeriodColumn(col)) {
        // The period formatter gives no text for either end here.
        std::strcpy(out, "PERIOD'(, )'");
        return;
    }
    writeQuoted(text, length, out, mode == 4 ? 4 : mode, ncharText, nullText, invalidText);
}

// There is no length cap and no conversion, and no quoting. mapped_char_len is reset first, so a
// null or a failed conversion leaves it at 0. strlen sets the final length, so a zero byte inside
// a text value shortens it.
int qvOutputColASCII(const void* value, char* out, col_def* col)
{
    col->mapped_char_len = 0;
    const unsigned char* p = static_cast<const unsigned char*>(value);
    if (col->null) {
        if (read16(p) != 0)
            return -1;
        p += 2;
    }
    if (isTextType(col->data_type)) {
        uint32_t length = 0;
        const unsigned char* text = textValue(p, col, &length);
        std::memcpy(out, text, length);
        out[length] = '\0';
    } else if (!numberText(p, col, out)) {
        return -3;
    }
    col->mapped_char_len = static_cast<int32_t>(std::strlen(out));
    return 1;
}

int qvOutputColBinaryFloat(const void* value, char* out, col_def* col)
{
    // A null argument is only asserted before this, so in a release build the function still
    // returns -1 here.
    if (col == nullptr)
        TDEBUG_assert("col != NULL", __FILE__, __LINE__);
    if (value == nullptr)
        TDEBUG_assert("in != NULL", __FILE__, __LINE__);
    if (out == nullptr)
        TDEBUG_assert("out != NULL", __FILE__, __LINE__);
    if (col == nullptr || value == nullptr || out == nullptr)
        return -1;
    // A type other than 141 is only asserted; the bytes are copied anyway.
    if (col->data_type != 141)
        TDEBUG_assert("_SQLDT_DOUBLE == col->data_type", __FILE__, __LINE__);
    const unsigned char* p = static_cast<const unsigned char*>(value);
    if (col->null) {
        if (p[0] != 0 || p[1] != 0) {
            col->mapped_char_len = 0;
            return -1;
        }
        p += 2;
    }
    std::memcpy(out, p, col->bin_len);
    col->mapped_char_len = static_cast<int32_t>(col->bin_len);
    return 1;
}
