// Mapping one column value into a compressed record item, and the key values
// of a record (component qvapp.util.rec).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/numcnv.h"
#include "qvlib/qvstd/timecnv.h"

namespace {

// This is the room callers give `error`. Every message goes through snprintf, so long names or
// input values are cut to fit.
const size_t kErrorSize = 512;

bool isFixedText(int16_t type)
{
    return type == 0;
}
// Values of these types carry a 2-byte count before their bytes. Type 191 still takes its own
// datetime path in qvMapAsciiField.
bool isVaryingValue(int16_t type)
{
    return type == 64 || type == 65 || type == 66 || type == 191;
}
bool isDecimalText(int16_t type)
{
    return type >= 150 && type <= 155;
}
bool isInterval(int16_t type)
{
    return type >= 195 && type <= 207;
}

// One item under construction: column number, reserved length, optional
// indicator, then the value; finish() stores the length.
class Item {
public:
    // The column number is written at once and the 2-byte length is skipped until finish. The
    // indicator, when present, counts as part of the value. Example on a little-endian host:
    // column 3 with an indicator and 10 value bytes gives 03 00, 0C 00, the indicator, then the
    // bytes.
    Item(char** position, int16_t column, bool indicator, int16_t indicatorValue)
        : position_(position), start_(*position), p_(*position + 4)
    {
        std::memcpy(start_, &column, 2);
        if (indicator) {
            std::memcpy(p_, &indicatorValue, 2);
            p_ += 2;
        }
    }
    void bytes(const void* data, size_t n)
    {
        std::memcpy(p_, data, n);
        p_ += n;
    }
    void fill(char c, size_t n)
    {
        std::memset(p_, c, n);
        p_ += n;
    }
    // Bytes of data padded with c to n.
    void padded(const void* data, size_t length, char c, size_t n)
    {
        // Example: 3 bytes into n 8 copies 3 bytes and adds 5 pad bytes, while 10 bytes into n 8
        // copies only the first 8.
        const size_t taken = length < n ? length : n;
        bytes(data, taken);
        fill(c, n - taken);
    }
    // The count is written in host byte order, like the column number and length.
    void count(uint16_t n) { bytes(&n, 2); }
    int finish()
    {
        // The stored length leaves out the 4-byte header but includes the indicator. *position
        // moves only here, so a mapping that fails before finish leaves the caller's position
        // where it was.
        const int16_t length = static_cast<int16_t>(p_ - start_ - 4);
        std::memcpy(start_ + 2, &length, 2);
        *position_ = p_;
        return 1;
    }

private:
    char** position_;
    char* start_;
    char* p_;
};

// Returns 0 so callers can return its result directly. The format must take one string and one
// int.
int fail(char* error, const char* format, const char* name, int value)
{
    std::snprintf(error, kErrorSize, format, name, value);
    return 0;
}

const char* nameOf(const col_def& col)
{
    return col.name != nullptr ? col.name : "";
}

// An integer of the column's size (2, 4 or 8 bytes) in an int_len-byte field.
void integerValue(Item& item, const col_def& col, int64_t value)
{
    // The field is int_len zero bytes. The low 2, 4 or 8 bytes of the value are copied by type,
    // cut to int_len when that is smaller, and the rest stays zero. Example: type 130 with value
    // 70000 stores 4464; type 132 with int_len 8 writes 4 value bytes and 4 zeros.
    std::vector<unsigned char> field(col.int_len, 0);
    const int16_t type = col.data_type;
    if (type == 130 || type == 131) {
        const int16_t v = static_cast<int16_t>(value);
        std::memcpy(field.data(), &v, std::min<size_t>(2, field.size()));
    } else if (type == 132 || type == 133) {
        const int32_t v = static_cast<int32_t>(value);
        std::memcpy(field.data(), &v, std::min<size_t>(4, field.size()));
    } else {
        std::memcpy(field.data(), &value, std::min<size_t>(8, field.size()));
    }
    item.bytes(field.data(), field.size());
}

// Datetime columns hold their value in the layout of the default datetime
// text "1900-01-01:00:00:00.000000000 +00:00" from the column's first field
// on; a year-first or hour-first value keeps its time-zone part at the fixed
// place of that text (29 or 18), and the separators of that layout.
const int16_t kYearField = 0;
const int16_t kHourField = 3;
const int16_t kSecondField = 6; // the fraction: fields beyond it are the zone

// The default text of the column's fields, n characters (blanks past its end).
std::string defaultDatetime(const col_def& col, size_t n)
{
    // The default text is taken from the offset of the column's first field on. An offset at or
    // past the text's end leaves all n characters blank.
    std::string work(n, ' ');
    const size_t total = std::strlen(TIMECNV_DEFAULT_DATETIME);
    const size_t offset = static_cast<size_t>(TIMECNV_qualifier_offset(col.most_sig_dt));
    if (offset < total)
        work.replace(0, std::min(n, total - offset), TIMECNV_DEFAULT_DATETIME + offset, std::min(n, total - offset));
    return work;
}

// Where the zone part (its leading blank) sits in the column's layout; 0 when
// the column's first field is neither year nor hour.
size_t zonePlace(const col_def& col)
{
    return col.most_sig_dt == kYearField ? 29 : col.most_sig_dt == kHourField ? 18 : 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A text ending in a zone offset: a sign and two digits six from the end.
bool endsInZoneOffset(const char* text, size_t length, size_t minimum)
{
    // The text must be longer than minimum and at least 6 characters. Only the sign and two digits
    // at length - 6 are checked, so in a 35-character text it looks at position 29.
    if (length <= minimum || length < 6)
        return false;
    const char* offset = text + length - 6;
    return (offset[0] == '+' || offset[0] == '-') && isDigit(offset[1]) && isDigit(offset[2]);
}

// Standardises a datetime text for the column's qualifier: the separators of
// the layout of its first field; false when that layout has none (a first
// field other than year and hour).
bool standardizeDatetime(const col_def& col, std::string& work)
{
    // Works in place on work's buffer. The length is capped at INT16_MAX for the int16_t
    // parameter, and only a return of 1 counts as success.
    return TIMECNV_set_separators(&work[0], static_cast<int16_t>(std::min<size_t>(work.size(), INT16_MAX)),
                                  col.most_sig_dt) == 1;
}

int standardizeFailure(char* error, const col_def& col, const char* text)
{
    std::snprintf(error, kErrorSize, "standardizing timestamp format for %s (input value %s)", nameOf(col), text);
    return 0;
}

// A variable datetime text: the text's fields over the default text, its zone
// offset (when the column has zone fields) at the end, counted; without an
// offset the zone part is left off.
int mapVariableDatetime(Item& item, const col_def& col, const char* text, size_t length, char* error)
{
    const size_t n = col.int_len;
    std::string work = defaultDatetime(col, n);
    // An offset is only looked for in texts longer than 18 characters for year-first columns and
    // 13 for others.
    const size_t minimum = col.most_sig_dt == kYearField ? 18 : 13;
    // A zone is taken only when the column reaches past seconds, the text ends in an offset and
    // the value has room (n ≥ 7).
    const bool zone = col.least_sig_dt > kSecondField && endsInZoneOffset(text, length, minimum) && n >= 7;
    // A text that does not start with a digit keeps the default fields, and only its zone offset,
    // if any, is used.
    if (isDigit(text[0])) {
        // The offset goes to its own place, not over the fraction.
        size_t fields = zone ? length - 6 : length;
        // Blanks between the fields and the offset are dropped, so they do not overwrite default
        // characters.
        while (zone && fields > 0 && text[fields - 1] == ' ')
            --fields;
        work.replace(0, std::min(fields, n), text, std::min(fields, n));
    }
    // The offset's 6 characters always go to the last 6 places of the n-character value.
    if (zone)
        work.replace(n - 6, 6, text + length - 6, 6);
    if (!standardizeDatetime(col, work))
        return standardizeFailure(error, col, text);
    // A zone-bearing column without an offset drops its last 7 characters, the blank and the
    // offset. For example n 36 gives a value of 29 bytes. Otherwise all n bytes are counted.
    const size_t value = col.least_sig_dt > kSecondField && !zone ? (n >= 7 ? n - 7 : 0) : n;
    item.count(static_cast<uint16_t>(value));
    item.bytes(work.data(), value);
    return 1;
}

// A fixed datetime field: the text as it is when it already has the column's
// layout; otherwise over the default text, with a zone part that follows a
// shorter fraction moved to its fixed place.
int mapFixedDatetime(Item& item, const col_def& col, const char* text, size_t length, bool isNull, char* error)
{
    const size_t n = col.int_len;
    std::string work = defaultDatetime(col, n);
    // A null value keeps the unstandardised default text, written as n bytes.
    if (!isNull) {
        // Recognition works on a copy, so it can report the text's own first and last fields
        // without changing col. direct means both match the column.
        col_def read = col;
        const bool direct = TIMECNV_recognize_datetime(&read, text, static_cast<int>(length)) == 0 &&
                            read.most_sig_dt == col.most_sig_dt && read.least_sig_dt == col.least_sig_dt;
        work.replace(0, std::min(length, n), text, std::min(length, n));
        const size_t place = zonePlace(col);
        // The search for the zone's blank starts after 20 characters for year-first columns and
        // after 9 for hour-first ones.
        const size_t fraction = place == 29 ? 20 : 9;
        if (!direct && place != 0 && col.least_sig_dt > kSecondField && length > fraction) {
            // The first blank past that start opens the zone part. Example: a year-first text of
            // length 30 with three fraction digits has its blank at 23. Places 23 to 28 get the
            // default's fraction digits, and the 7-character zone part moves to 29.
            const char* blank = static_cast<const char*>(std::memchr(text + fraction, ' ', length - fraction));
            const size_t from = blank != nullptr ? size_t(blank - text) : length;
            // Nothing moves when the blank is already at place or when place lies beyond the
            // value.
            if (blank != nullptr && from != place && place < n) {
                const std::string defaults = defaultDatetime(col, n);
                // The fraction digits the zone part stood on are the default's.
                for (size_t i = from; i < std::min(place, n); ++i)
                    work[i] = defaults[i];
                const size_t moved = std::min(length - from, n - place);
                work.replace(place, moved, text + from, moved);
            }
        }
        if (!standardizeDatetime(col, work))
            return standardizeFailure(error, col, text);
    }
    // A fixed datetime is always n bytes with no count, unlike the variable form.
    item.bytes(work.data(), n);
    return 1;
}

} // namespace

// The indicator here is 0, so a nullable column's empty item reads as not null. Fixed text is
// filled with ext_len blanks, while qvMapBinaryField pads to bin_len.
int qvMapEmptyField(const file_def* table, char** position, int16_t column, char* error)
{
    const col_def& col = table->cols[column];
    const int16_t type = col.data_type;
    Item item(position, column, col.null, 0);
    if (isFixedText(type))
        item.fill(' ', col.ext_len);
    else if (isVaryingValue(type))
        item.count(0);
    else if (type == 134 || type == 141 || type == 192)
        item.fill('\0', col.int_len);
    else
        return fail(error, "programming error, converting binary data for %s (%d)", nameOf(col), type);
    return item.finish();
}

int qvMapBinaryField(const file_def* table, const void* value, int32_t length, char** position, int16_t column,
                     char* error)
{
    const col_def& col = table->cols[column];
    const int16_t type = col.data_type;
    // A zero length is the null value. Nullable columns get indicator -1, and the value becomes
    // blanks, a zero count or zero bytes according to the type.
    const bool isNull = length == 0;
    Item item(position, column, col.null, isNull ? -1 : 0);
    if (isFixedText(type)) {
        item.padded(value, isNull ? 0 : static_cast<size_t>(length), ' ', col.bin_len);
    } else if (isVaryingValue(type)) {
        item.count(static_cast<uint16_t>(isNull ? 0 : length));
        if (!isNull)
            item.bytes(value, static_cast<size_t>(length));
    } else if (type == 134 || type == 192 || type == 141) {
        if (isNull) {
            item.fill('\0', col.int_len);
            return item.finish();
        }
        double widened;
        // A 4-byte type 141 value is widened to an 8-byte double before the int_len check. With
        // int_len 8, 4 or 8 input bytes pass and 6 bytes fail.
        if (type == 141 && length == 4) {
            float single;
            std::memcpy(&single, value, 4);
            widened = single;
            value = &widened;
            length = 8;
        }
        if (static_cast<uint32_t>(length) != col.int_len)
            return fail(error, "programming error, binary length mismatch converting %s (%d)", nameOf(col), type);
        item.bytes(value, static_cast<size_t>(length));
    } else {
        return fail(error, "programming error, converting binary data for %s (%d)", nameOf(col), type);
    }
    return item.finish();
}

int qvMapNullField(const file_def* table, char** position, int16_t column, char* error)
{
    const col_def& col = table->cols[column];
    const int16_t type = col.data_type;
    // The indicator is written for every null value.
    Item item(position, column, true, -1);
    // Every supported type gets a fixed placeholder. Text types get blanks (bin_len for type 0,
    // ext_len for decimal text and interval types), types 130–134, 141 and 192 get int_len zero
    // bytes, and varying types get a zero count.
    if (isFixedText(type)) {
        item.fill(' ', col.bin_len);
    } else if (isVaryingValue(type)) {
        item.count(0);
    } else if ((type >= 130 && type <= 134) || type == 141 || type == 192) {
        item.fill('\0', col.int_len);
    } else if (isDecimalText(type) || isInterval(type)) {
        item.fill(' ', col.ext_len);
    } else {
        std::snprintf(error, kErrorSize, "programming error, data type not supported for column %s in table %s",
                      nameOf(col), table->tandem_file);
        return 0;
    }
    return item.finish();
}

int qvMapAsciiField(const file_def* table, const char* text, char** position, int16_t column, char* error)
{
    const col_def& col = table->cols[column];
    const int16_t type = col.data_type;
    // The length comes from strlen, so text must be terminated, and an empty text is the null
    // value.
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const bool isNull = length == 0;
    Item item(position, column, col.null, isNull ? -1 : 0);
    if (isFixedText(type)) {
        // Binary input is hex text turned into bytes, padded with zero bytes to int_len instead of
        // blanks to ext_len.
        if (col.binary_input) {
            std::vector<unsigned char> bytes(static_cast<size_t>(length / 2) + 1);
            int32_t n = 0;
            NUMCNV_hex_to_bytes(text, length, bytes.data(), &n);
            item.padded(bytes.data(), static_cast<size_t>(n), '\0', col.int_len);
        } else {
            item.padded(text, static_cast<size_t>(length), ' ', col.ext_len);
        }
    } else if (type == 64 || type == 65 || type == 66) {
        if (isNull) {
            item.count(0);
        } else if (col.binary_input) {
            std::vector<unsigned char> bytes(static_cast<size_t>(length / 2) + 1);
            int32_t n = 0;
            NUMCNV_hex_to_bytes(text, length, bytes.data(), &n);
            item.count(static_cast<uint16_t>(n));
            item.bytes(bytes.data(), static_cast<size_t>(n));
        } else if (qvIsAsciiNumCol(&col)) {
            std::vector<char> fitted(col.ext_len + 2);
            const int n = NUMCNV_fit_numeric_text(text, length, fitted.data(), static_cast<int32_t>(col.ext_len + 2),
                                                  qvIsFixedPrec(&col), col.scale);
            if (n < 0) {
                std::snprintf(error, kErrorSize, "Error mapping a number column %s, (input value [%s])", nameOf(col),
                              text);
                return 0;
            }
            item.count(static_cast<uint16_t>(n));
            item.bytes(fitted.data(), static_cast<size_t>(n));
        } else {
            item.count(static_cast<uint16_t>(length));
            item.bytes(text, static_cast<size_t>(length));
        }
    } else if (type >= 130 && type <= 135) {
        // The text is parsed together with its own scale, adjust_scale is given the column's scale
        // and that scale, and the result is then cut to the column's integer size. A null value
        // stores 0.
        int64_t value = 0;
        if (!isNull) {
            int16_t scale = 0;
            if (!NUMCNV_getNumeric(text, length, &value, &scale, 0)) {
                std::snprintf(error, kErrorSize, "converting %s to number (input value %s)", nameOf(col), text);
                return 0;
            }
            adjust_scale(&value, col.scale, scale);
        }
        integerValue(item, col, value);
    } else if (type == 141) {
        double value = 0;
        // A null value leaves 0.0. The double's 8 bytes are written in host order.
        if (!isNull && !NUMCNV_text_to_double(text, length, &value)) {
            std::snprintf(error, kErrorSize, "converting %s to number (input value %s)", nameOf(col), text);
            return 0;
        }
        item.bytes(&value, 8);
    } else if (isDecimalText(type)) {
        item.padded(text, static_cast<size_t>(length), ' ', col.ext_len);
    } else if (type == 191) {
        // A null variable datetime is just a zero count with no bytes.
        if (isNull) {
            item.count(0);
        } else if (!mapVariableDatetime(item, col, text, static_cast<size_t>(length), error)) {
            return 0;
        }
    } else if (type == 192) {
        if (!mapFixedDatetime(item, col, text, static_cast<size_t>(length), isNull, error))
            return 0;
    } else if (isInterval(type)) {
        // The field starts as ext_len blanks. A value is split into parts and joined back, both
        // calls must return 1, and the rebuilt text is cut to ext_len. A null value stays all
        // blanks.
        std::vector<char> field(col.ext_len + 1, ' ');
        if (!isNull) {
            db_intv parts{};
            int rc = TIMECNV_split_interval(text, length, col.most_sig_dt, col.least_sig_dt, &parts);
            if (rc != 1) {
                std::snprintf(error, kErrorSize,
                              "Error (%d) parsing interval string for table:%s col:%s (input value:%s most_sig_dt:%d "
                              "least_sig_dt:%d)",
                              rc, table->tandem_file, nameOf(col), text, col.most_sig_dt, col.least_sig_dt);
                return 0;
            }
            char canonical[128];
            int32_t n = 0;
            rc = TIMECNV_join_interval(&parts, col.most_sig_dt, col.least_sig_dt, 0, canonical, &n);
            if (rc != 1 || n < 0) {
                std::snprintf(error, kErrorSize,
                              "Error (%d) convert interval struct for table:%s col:%s (input value:%s most_sig_dt:%d "
                              "least_sig_dt:%d)",
                              rc, table->tandem_file, nameOf(col), text, col.most_sig_dt, col.least_sig_dt);
                return 0;
            }
            std::memcpy(field.data(), canonical, std::min<size_t>(static_cast<size_t>(n), col.ext_len));
        }
        item.bytes(field.data(), col.ext_len);
    } else {
        return fail(error, "programming error, converting ASCII data for %s (%d)", nameOf(col), type);
    }
    return item.finish();
}

// Example: a nullable column with col_idx 2 and length 4 writes the 2-byte index, then the flag
// byte. A nonzero flag ends the value at 3 bytes; a zero flag is followed by the 4 bytes after it,
// 7 in all.
void qvAddKeyColVal(char** position, const void* data, const col_def* col, int32_t length)
{
    char* p = *position;
    std::memcpy(p, &col->col_idx, 2);
    p += 2;
    const char* value = static_cast<const char*>(data) + col->fetch_offset;
    if (col->null) {
        *p++ = *value;
        if (*value != 0) {
            *position = p;
            return;
        }
        ++value;
    }
    std::memcpy(p, value, static_cast<size_t>(length));
    *position = p + length;
}

void qvGetPkVals(const qvKeyRequest* request, const void* data, void* out, int32_t* length, int keyPart)
{
    char* start = static_cast<char*>(out);
    char* p = start;
    // The table is named by the low four bytes of its address.
    const uint32_t identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(request->table));
    std::memcpy(p, &identity, 4);
    p += 4;
    const char* record = static_cast<const char*>(data);
    const file_def* table = request->table;
    const int16_t keyCount = request->keys->num_mapped_keys;
    // A type 115 record starts with a 4-byte length of a leading part. With keyPart set, key
    // columns are read from that part using bytes_retrieved_before; otherwise the part is skipped
    // and the rest is read like any record.
    if (request->io_type == 115) {
        int32_t keyLength = 0;
        std::memcpy(&keyLength, record, 4);
        if (keyPart) {
            // This pass writes every present key column, without the keyCount stop used below.
            for (int i = 0; i < request->num_present; ++i) {
                const int16_t c = request->present[i];
                if (c >= 0 && c < table->num_cols && qvPartOfMappedKey(c, request->keys))
                    qvAddKeyColVal(&p, record + 4, &table->cols[c], table->cols[c].io.bytes_retrieved_before);
            }
            *length = static_cast<int32_t>(p - start);
            return;
        }
        record += 4 + keyLength;
    }
    int found = 0;
    // The output follows the order of `present`. Columns outside num_cols or not in the mapped key
    // are skipped, and the loop stops once keyCount key columns are written.
    for (int i = 0; i < request->num_present && found < keyCount; ++i) {
        const int16_t c = request->present[i];
        if (c < 0 || c >= table->num_cols || !qvPartOfMappedKey(c, request->keys))
            continue;
        qvAddKeyColVal(&p, record, &table->cols[c], table->cols[c].io.bytes_retrieved);
        ++found;
    }
    *length = static_cast<int32_t>(p - start);
}
