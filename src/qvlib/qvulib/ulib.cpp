// Character sets (component qvulib.ulib).
#include "qvlib/qvulib/ulib.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <unicode/ustring.h>

namespace {

// Ids are positions in this table and ULIB_getCharsetId matches names here exactly, so inserting
// or reordering entries changes every id after that point, including the default id 9 and the ids
// 0 (UTF-8) and 1 (UTF-16) that the UTF-8 routines test.
const char* const kCharsetNames[ULIB_CHARSET_COUNT] = {
    "UTF-8",        "UTF-16",       "UTF-16BE",     "UTF-16LE",     "UTF-32",       "UTF-32BE",     "UTF-32LE",
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
    "windows-1257", "windows-1258", "windows-874",  "windows-932",  "windows-936",  "ibm-942",      "windows-949",
    "windows-950",  "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",
    "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",  "ISO-8859-13",  "ISO-8859-14",
    "ISO-8859-15",  "ISO-8859-16",  "IBM037",       "IBM01140",     "IBM273",       "IBM01141",     "IBM277",
    "IBM01142",     "IBM278",       "IBM01143",     "IBM280",       "IBM01144",     "IBM284",       "IBM01145",
    "IBM285",       "IBM01146",     "IBM290",       "IBM297",       "IBM01147",     "IBM420",       "IBM424",
    "IBM500",       "IBM01148",     "IBM870",       "IBM871",       "IBM918",       "IBM1149",      "IBM1047",
    "ibm-803",      "IBM838",       "IBM875",       "ibm-1025",     "IBM1026",      "US-ASCII",     "KOI8-RU",
    "EUC-JP",       "EUC-CN",       "EUC-TW",       "EUC-KR",       "gb18030",      "Big5",         "Big5-HKSCS",
    "GB_2312-80"};

// Code page 1252 above ASCII where it differs from Latin-1; 0 = no mapping.
const UChar k1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                             0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                             0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// status may be null, and results are then reported only through the return value.
inline void setStatus(int32_t* status, int32_t value)
{
    if (status != nullptr)
        *status = value;
}

// A length of -1 means a terminated input and anything below it is rejected; a capacity of 0 or
// less leaves nowhere to write.
inline bool badArguments(const void* out, int32_t capacity, const void* in, int32_t length)
{
    return out == nullptr || in == nullptr || capacity <= 0 || length < -1;
}

int32_t statusOfIcu(UErrorCode error)
{
    // ICU warnings are negative codes, so they count as success along with U_ZERO_ERROR.
    if (error <= U_ZERO_ERROR)
        return ULIB_STATUS_OK;
    if (error == U_ILLEGAL_ARGUMENT_ERROR)
        return ULIB_STATUS_INVALID_ARGUMENT;
    if (error == U_BUFFER_OVERFLOW_ERROR)
        return ULIB_STATUS_OUTPUT_FULL;
    return ULIB_STATUS_FAILED;
}

// Counts 16-bit units up to the terminating zero unit, which the input must have.
int32_t unitLength(const UChar* text)
{
    int32_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

inline bool isHex(UChar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int hexValue(UChar c)
{
    // Called only after isHex; OR-ing 0x20 folds 'A'..'F' onto 'a'..'f', so 'C' gives 12.
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}
inline bool isOctal(UChar c)
{
    return c >= '0' && c <= '7';
}

} // namespace

// ---------------------------------------------------------------------------

void ObjLock::Enter()
{
    // The count changes only while the lock is held: after acquiring in Enter, before releasing in
    // Leave.
    m_lock.acquire();
    ++m_entries;
}

void ObjLock::Leave()
{
    --m_entries;
    m_lock.release();
}

// ---------------------------------------------------------------------------

CSConverterICU* CSConverterICU::Create(int id)
{
    UErrorCode error = U_ZERO_ERROR;
    // For an id outside 0..77 the name is null, which ICU takes as its default converter.
    UConverter* converter = ucnv_open(ULIB_getCharsetName(id), &error);
    if (U_FAILURE(error) || converter == nullptr)
        return nullptr;
    return new CSConverterICU(converter);
}

CSConverterICU::CSConverterICU(UConverter* converter) : m_converter(converter)
{
    // Both sizes are read once here, so the size queries need no ICU call.
    m_maxCharSize = ucnv_getMaxCharSize(converter);
    m_minCharSize = ucnv_getMinCharSize(converter);
}

CSConverterICU::~CSConverterICU()
{
    ucnv_close(m_converter);
}

int32_t CSConverterICU::Length(const char* text)
{
    if (text == nullptr)
        return 0;
    int32_t n = 0;
    // Multi-byte code units end at an all-zero unit: for size 2, "A\0B\0\0\0" stops at n=2 and
    // returns 4 bytes; a unit size other than 1, 2 or 4 gives 0.
    switch (CodeUnitSize()) {
    case 1:
        return static_cast<int32_t>(std::strlen(text));
    case 2:
        while (text[2 * n] != 0 || text[2 * n + 1] != 0)
            ++n;
        return n * 2;
    case 4:
        while (text[4 * n] != 0 || text[4 * n + 1] != 0 || text[4 * n + 2] != 0 || text[4 * n + 3] != 0)
            ++n;
        return n * 4;
    default:
        return 0;
    }
}

int32_t CSConverterICU::ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
{
    if (badArguments(out, capacity, in, length)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    if (length == -1)
        length = Length(in);
    UErrorCode error = U_ZERO_ERROR;
    UChar* target = out;
    const char* source = in;
    // Clears state left by an earlier call, so each call converts its input as a complete text;
    // flush true makes ICU finish any pending partial character at the end.
    ucnv_resetToUnicode(m_converter);
    ucnv_toUnicode(m_converter, &target, out + capacity, &source, in + length, nullptr, true, &error);
    setStatus(status, statusOfIcu(error));
    // Returns the units actually written, also when the output filled and status reports it.
    return static_cast<int32_t>(target - out);
}

int32_t CSConverterICU::FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status)
{
    if (badArguments(out, capacity, in, units)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    if (units == -1)
        units = unitLength(in);
    UErrorCode error = U_ZERO_ERROR;
    char* target = out;
    const UChar* source = in;
    ucnv_resetFromUnicode(m_converter);
    ucnv_fromUnicode(m_converter, &target, out + capacity, &source, in + units, nullptr, true, &error);
    setStatus(status, statusOfIcu(error));
    return static_cast<int32_t>(target - out);
}

// ---------------------------------------------------------------------------

CSConverterSBCS::CSConverterSBCS(const Pair* pairs, int count)
{
    // Every byte starts unmapped and every reverse page points at the shared zero page, so looking
    // up a unit whose page was never built reads 0 without an allocation.
    std::memset(m_toUnicode, 0, sizeof(m_toUnicode));
    std::memset(m_emptyPage, 0, sizeof(m_emptyPage));
    for (int i = 0; i < 256; ++i)
        m_pages[i] = m_emptyPage;
    // A later pair for the same byte overwrites an earlier one.
    for (int i = 0; i < count; ++i)
        m_toUnicode[pairs[i].byte] = pairs[i].unit;
}

CSConverterSBCS::~CSConverterSBCS()
{
    // Only pages that BuildReverse allocated are freed; m_emptyPage is part of the object.
    for (int i = 0; i < 256; ++i)
        if (m_pages[i] != m_emptyPage)
            delete[] m_pages[i];
}

int32_t CSConverterSBCS::Length(const char* text)
{
    return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

int32_t CSConverterSBCS::ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
{
    if (badArguments(out, capacity, in, length)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    if (length == -1)
        length = Length(in);
    int32_t noted = ULIB_STATUS_OK;
    int32_t written = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (written >= capacity) {
            noted = ULIB_STATUS_OUTPUT_FULL;
            break;
        }
        const unsigned char byte = static_cast<unsigned char>(in[i]);
        UChar unit = m_toUnicode[byte];
        // Byte 0 maps to unit 0 itself. Any other byte without a mapping becomes U+FFFD and the
        // status reports a replacement, unless the output later fills, which overrides it.
        if (byte != 0 && unit == 0) {
            unit = 0xFFFD;
            noted = ULIB_STATUS_REPLACED;
        }
        out[written++] = unit;
    }
    setStatus(status, noted);
    return written;
}

void CSConverterSBCS::BuildReverse()
{
    // Going from 255 down to 1 means that when several bytes map to one unit, the lowest byte is
    // written last and wins the reverse lookup.
    for (int byte = 255; byte >= 1; --byte) {
        const UChar unit = m_toUnicode[byte];
        if (unit == 0)
            continue;
        // The unit's high byte picks the page and the low byte the slot, so unit 0x20AC lands in
        // page 0x20 at slot 0xAC. A page is allocated the first time one of its units is mapped.
        unsigned char*& page = m_pages[unit >> 8];
        if (page == m_emptyPage) {
            page = new unsigned char[256];
            std::memset(page, 0, 256);
        }
        page[unit & 0xFF] = static_cast<unsigned char>(byte);
    }
}

int32_t CSConverterSBCS::FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status)
{
    if (badArguments(out, capacity, in, units)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    // The reverse table is built once; after that it is only read, so the
    // readers that follow need the lock only to see that it was built.
    m_lock.Enter();
    if (!m_reverseBuilt) {
        BuildReverse();
        m_reverseBuilt = true;
    }
    m_lock.Leave();
    if (units == -1)
        units = unitLength(in);
    // This is the byte mapped to U+003F, used for unmapped units; it is 0 when no byte maps to
    // '?'.
    const unsigned char question = m_pages[0]['?'];
    int32_t noted = ULIB_STATUS_OK;
    int32_t written = 0;
    for (int32_t i = 0; i < units; ++i) {
        if (written >= capacity) {
            noted = ULIB_STATUS_OUTPUT_FULL;
            break;
        }
        const UChar unit = in[i];
        unsigned char byte = 0;
        // A zero unit passes through as byte 0; any other unit whose slot reads 0 has no mapping.
        if (unit != 0) {
            byte = m_pages[unit >> 8][unit & 0xFF];
            if (byte == 0) {
                byte = question;
                noted = ULIB_STATUS_REPLACED;
            }
        }
        out[written++] = static_cast<char>(byte);
    }
    setStatus(status, noted);
    return written;
}

CSConverterSBCS& CSConverterSBCS::ProcessWide()
{
    // Built on the first call; C++ runs this initializer once even when threads arrive together,
    // and the object is never freed.
    static CSConverterSBCS* converter = [] {
        std::vector<Pair> pairs;
        for (int byte = 1; byte < 256; ++byte) {
            // Bytes 0x80..0x9F come from k1252High, and every other byte maps to the same code
            // point as in Latin-1. Byte 0x81 has entry 0, so it gets no pair and later decodes to
            // U+FFFD.
            UChar unit = (byte >= 0x80 && byte < 0xA0) ? k1252High[byte - 0x80] : static_cast<UChar>(byte);
            if (unit != 0)
                pairs.push_back(Pair{static_cast<unsigned char>(byte), unit});
        }
        return new CSConverterSBCS(pairs.data(), static_cast<int>(pairs.size()));
    }();
    return *converter;
}

// ---------------------------------------------------------------------------

CSConverterDefEscape::CSConverterDefEscape() : m_inner(new CSConverter(ULIB_CHARSET_DEFAULT))
{ }

CSConverterDefEscape::~CSConverterDefEscape()
{
    delete m_inner;
}

int32_t CSConverterDefEscape::MaxCharSize()
{
    return m_inner != nullptr ? m_inner->MaxCharSize() : 6;
}
int32_t CSConverterDefEscape::MinCharSize()
{
    return m_inner != nullptr ? m_inner->MinCharSize() : 1;
}
int32_t CSConverterDefEscape::CodeUnitSize()
{
    // Returns the inner converter's minimum character size, which for the ICU implementation is
    // also its code unit size.
    return m_inner != nullptr ? m_inner->MinCharSize() : 1;
}
int32_t CSConverterDefEscape::Length(const char* text)
{
    return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

int32_t CSConverterDefEscape::ToUnicode(UChar* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
{
    if (m_inner == nullptr) {
        setStatus(status, ULIB_STATUS_FAILED);
        return 0;
    }
    int32_t innerStatus = ULIB_STATUS_OK;
    // The inner output is then decoded in place: the write index w never passes the read index i,
    // because each escape shrinks to one unit.
    int32_t n = m_inner->ToUnicode(out, capacity, in, length, &innerStatus);
    int32_t noted = innerStatus;
    int32_t w = 0;
    for (int32_t i = 0; i < n;) {
        const int32_t left = n - i;
        // An escape needs at least four units left, so a backslash closer to the end is copied as
        // it is.
        if (out[i] == '\\' && left >= 4) {
            int byteValue = -1;
            // \xHH and \ooo name a byte in the default character set: "\x41" and "\101" both give
            // 65. The octal form starts with 0..3 so the value fits in a byte, and that byte is
            // then run through the inner converter to get its unit.
            if ((out[i + 1] == 'x' || out[i + 1] == 'X') && isHex(out[i + 2]) && isHex(out[i + 3]))
                byteValue = hexValue(out[i + 2]) * 16 + hexValue(out[i + 3]);
            else if (out[i + 1] >= '0' && out[i + 1] <= '3' && isOctal(out[i + 2]) && isOctal(out[i + 3]))
                byteValue = (out[i + 1] - '0') * 64 + (out[i + 2] - '0') * 8 + (out[i + 3] - '0');
            if (byteValue >= 0) {
                const char byte = static_cast<char>(byteValue);
                UChar unit = 0;
                int32_t byteStatus = ULIB_STATUS_OK;
                // A byte that does not convert to exactly one unit becomes U+FFFD; a status
                // already set by the first pass, such as output full, is kept over the
                // replacement.
                if (m_inner->ToUnicode(&unit, 1, &byte, 1, &byteStatus) != 1) {
                    unit = 0xFFFD;
                    if (noted == ULIB_STATUS_OK)
                        noted = ULIB_STATUS_REPLACED;
                }
                out[w++] = unit;
                i += 4;
                continue;
            }
            if (out[i + 1] == 'u' && left >= 6 && isHex(out[i + 2]) && isHex(out[i + 3]) && isHex(out[i + 4]) &&
                isHex(out[i + 5])) {
                out[w++] = static_cast<UChar>((hexValue(out[i + 2]) << 12) | (hexValue(out[i + 3]) << 8) |
                                              (hexValue(out[i + 4]) << 4) | hexValue(out[i + 5]));
                i += 6;
                continue;
            }
        }
        out[w++] = out[i++];
    }
    setStatus(status, noted);
    return w;
}

int32_t CSConverterDefEscape::FromUnicode(char* out, int32_t capacity, const UChar* in, int32_t units, int32_t* status)
{
    if (m_inner == nullptr) {
        setStatus(status, ULIB_STATUS_FAILED);
        return 0;
    }
    // Encoding adds no escapes; it is the inner converter's plain output.
    return m_inner->FromUnicode(out, capacity, in, units, status);
}

// ---------------------------------------------------------------------------

CSConverter::CSConverter(int id) : m_impl(nullptr), m_owned(true)
{
    if (id == ULIB_CHARSET_DEFAULT_ESCAPE)
        m_impl = new CSConverterDefEscape();
    else
        m_impl = CSConverterICU::Create(id);
    // Any id that ICU cannot open falls back to the shared windows-1252 converter, so the
    // forwarding methods never see a null implementation.
    if (m_impl == nullptr) {
        m_impl = &CSConverterSBCS::ProcessWide();
        m_owned = false;
    }
}

CSConverter::~CSConverter()
{
    // The shared fallback is never deleted, since every handle that falls back points at the same
    // object.
    if (m_owned)
        delete m_impl;
}

// ---------------------------------------------------------------------------

const char* ULIB_getCharsetName(int id)
{
    return (id >= 0 && id < ULIB_CHARSET_COUNT) ? kCharsetNames[id] : nullptr;
}

int ULIB_getCharsetId(const char* name)
{
    if (name == nullptr)
        return ULIB_CHARSET_UNKNOWN;
    for (int id = 0; id < ULIB_CHARSET_COUNT; ++id)
        if (std::strcmp(kCharsetNames[id], name) == 0)
            return id;
    return ULIB_CHARSET_UNKNOWN;
}

const char* ULIB_charsetIdToName(int id)
{
    return ULIB_getCharsetName(id);
}
int ULIB_charsetNameToId(const char* name)
{
    return ULIB_getCharsetId(name);
}
int ULIB_getDefaultCharsetId()
{
    // Position 9 in kCharsetNames is windows-1252.
    return 9;
}

int32_t ULIB_maxCharSize(int id)
{
    // Each call opens and closes a whole converter just to read one size.
    CSConverter converter(id);
    return converter.MaxCharSize();
}

int32_t ULIB_minCharSize(int id)
{
    CSConverter converter(id);
    return converter.MinCharSize();
}

int32_t ULIB_toUnicode(int id, void* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
{
    if (badArguments(out, capacity, in, length)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    CSConverter converter(id);
    // UChar writes need 2-byte alignment, so an odd out is served through an aligned buffer whose
    // first n units are copied back.
    if ((reinterpret_cast<uintptr_t>(out) & 1) == 0)
        return converter.ToUnicode(static_cast<UChar*>(out), capacity, in, length, status);
    std::vector<UChar> aligned(static_cast<size_t>(capacity));
    int32_t n = converter.ToUnicode(aligned.data(), capacity, in, length, status);
    std::memcpy(out, aligned.data(), static_cast<size_t>(n) * sizeof(UChar));
    return n;
}

int32_t ULIB_fromUnicode(int id, char* out, int32_t capacity, const void* in, int32_t units, int32_t* status)
{
    if (badArguments(out, capacity, in, units)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    CSConverter converter(id);
    if ((reinterpret_cast<uintptr_t>(in) & 1) == 0)
        return converter.FromUnicode(out, capacity, static_cast<const UChar*>(in), units, status);
    // At an odd address the input is not read as UChar, so a terminated input is measured two
    // bytes at a time up to a zero pair.
    if (units == -1) {
        // Measure a terminated input byte pair by byte pair.
        const unsigned char* p = static_cast<const unsigned char*>(in);
        units = 0;
        while (p[2 * units] != 0 || p[2 * units + 1] != 0)
            ++units;
    }
    // The buffer has one extra zeroed unit, but the length is passed explicitly, so the count does
    // not depend on it.
    std::vector<UChar> aligned(static_cast<size_t>(units) + 1);
    std::memcpy(aligned.data(), in, static_cast<size_t>(units) * sizeof(UChar));
    return converter.FromUnicode(out, capacity, aligned.data(), units, status);
}

// Converts from one id to another through UTF-16.
static int32_t convertThroughUtf16(int fromId, int toId, char* out, int32_t capacity, const char* in, int32_t length,
                                   int32_t* status)
{
    CSConverter from(fromId);
    if (length == -1)
        length = from.Length(in);
    // The UTF-16 buffer holds one unit per minimum-size character plus one: 10 bytes of UTF-16,
    // minimum 2, give 6 units.
    const int32_t minimum = from.MinCharSize() > 0 ? from.MinCharSize() : 1;
    std::vector<UChar> units;
    try {
        units.resize(static_cast<size_t>(length / minimum) + 1);
    } catch (...) {
        setStatus(status, ULIB_STATUS_FAILED);
        return 0;
    }
    int32_t toStatus = ULIB_STATUS_OK;
    const int32_t n = from.ToUnicode(units.data(), static_cast<int32_t>(units.size()), in, length, &toStatus);
    int32_t written = 0;
    int32_t fromStatus = ULIB_STATUS_OK;
    // With nothing decoded the target converter is not opened, nothing is written, and the status
    // is the decoding one.
    if (n > 0) {
        CSConverter to(toId);
        written = to.FromUnicode(out, capacity, units.data(), n, &fromStatus);
    }
    // A status from encoding wins over one from decoding: a replacement while decoding and a full
    // output while encoding report 1002.
    setStatus(status, fromStatus != ULIB_STATUS_OK ? fromStatus : toStatus);
    return written;
}

int32_t ULIB_toUtf8(int id, char* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
{
    if (badArguments(out, capacity, in, length)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    // Id 1 is UTF-16, so the input bytes go straight to the UTF-8 encoder as units; a length of 10
    // bytes becomes 5 units.
    if (id == 1)
        return ULIB_fromUnicode(0, out, capacity, in, length == -1 ? -1 : length / 2, status);
    if (id == 0) {
        if (length == -1)
            length = static_cast<int32_t>(std::strlen(in));
        // UTF-8 that fits is copied without conversion. UTF-8 that does not fit still goes through
        // UTF-16, which fills the output as far as it goes and reports it in the status.
        if (length <= capacity) {
            std::memcpy(out, in, static_cast<size_t>(length));
            setStatus(status, ULIB_STATUS_OK);
            return length;
        }
    }
    return convertThroughUtf16(id, 0, out, capacity, in, length, status);
}

int32_t ULIB_fromUtf8(int id, char* out, int32_t capacity, const char* in, int32_t length, int32_t* status)
{
    if (badArguments(out, capacity, in, length)) {
        setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
        return 0;
    }
    if (id == 1) {
        // capacity is in bytes and is halved to units: 9 bytes allow 4 units, which come back as 8
        // bytes. A capacity of 1 leaves no unit and is refused.
        if (capacity / 2 <= 0) {
            setStatus(status, ULIB_STATUS_INVALID_ARGUMENT);
            return 0;
        }
        return 2 * ULIB_toUnicode(0, out, capacity / 2, in, length, status);
    }
    if (length == -1)
        length = static_cast<int32_t>(std::strlen(in));
    // The same shortcut as in ULIB_toUtf8, for UTF-8 to UTF-8 that fits.
    if (id == 0 && length <= capacity) {
        std::memcpy(out, in, static_cast<size_t>(length));
        setStatus(status, ULIB_STATUS_OK);
        return length;
    }
    return convertThroughUtf16(0, id, out, capacity, in, length, status);
}

void ULIB_fillUnits(void* out, UChar unit, int32_t count)
{
    if (out == nullptr || count <= 0)
        return;
    unsigned char* p = static_cast<unsigned char*>(out);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(p + 2 * static_cast<size_t>(i), &unit, sizeof(unit));
}
