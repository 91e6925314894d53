// Row images and row hashes: the encoder's in-place forms give the bytes that
// encoding every value through encodeValue gives, in both of its calls
// (encode, and prepare then writeImage), and integers get std::to_chars' text.
#include "agent/RowEncoder.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "agent/FastBytes.h"
#include "app/korvessa/colcmp.h"

namespace {

// Each helper fills SqlValue in the order type, integer, real, bytes, length, and leaves the
// fields its type does not use at zero.
SqlValue integer(int64_t v)
{
    return SqlValue{SQLITE_INTEGER, v, 0, nullptr, 0};
}
SqlValue real(double v)
{
    return SqlValue{SQLITE_FLOAT, 0, v, nullptr, 0};
}
// The values point at their text: string literals, or strings that outlive them.
SqlValue text(const char* s)
{
    return SqlValue{SQLITE_TEXT, 0, 0, s, int32_t(strlen(s))};
}
SqlValue text(const std::string& s)
{
    return SqlValue{SQLITE_TEXT, 0, 0, s.data(), int32_t(s.size())};
}
SqlValue blob(const std::string& s)
{
    return SqlValue{SQLITE_BLOB, 0, 0, s.data(), int32_t(s.size())};
}
// A temporary string would be destroyed at the end of the call while the value still points at its
// bytes; deleting these overloads makes such a call fail to compile.
SqlValue text(std::string&&) = delete;
SqlValue blob(std::string&&) = delete;
SqlValue null()
{
    return SqlValue{SQLITE_NULL, 0, 0, nullptr, 0};
}

// Big-endian: the high byte goes first, so 0x0102 appends the bytes 01 then 02.
void put16(std::string& out, uint16_t v)
{
    out += char(v >> 8);
    out += char(v);
}

// The image and hash as the row format defines them, every value through
// encodeValue: what the encoder wrote before its in-place forms. False when a
// value cannot be encoded or a key is too long.
bool referenceImage(const RowLayout& layout, const SqlValue* values, bool truncate, bool withHashValues,
                    std::string* image)
{
    struct Value {
        std::string bytes;
        bool isNull;
    };
    auto encode = [&](const RowSlot& slot, Value* v) {
        return encodeValue(values[slot.selectIndex], slot.format, truncate, v->bytes, &v->isNull);
    };
    // A value longer than kMaxImageValue is replaced by text naming its rowHash and its byte
    // count; shorter values are left untouched.
    auto standIn = [](Value* v) {
        if (v->bytes.size() <= RowEncoder::kMaxImageValue)
            return;
        char text[RowEncoder::kStandInBytes];
        snprintf(text, sizeof text, "<xxh3 %016" PRIx64 ", %zu bytes>", rowHash(v->bytes.data(), v->bytes.size()),
                 v->bytes.size());
        v->bytes = text;
    };
    // Slots keep the order image, then row hash, then extra values; each pair holds the slot's
    // position and its encoded value.
    std::vector<std::pair<int, Value>> slots;
    for (size_t i = 0; i < layout.image.size(); ++i) {
        Value v;
        if (!encode(layout.image[i], &v) || (i < layout.keyCount && v.bytes.size() > RowEncoder::kMaxImageValue))
            return false;
        standIn(&v);
        slots.push_back({layout.image[i].position, v});
    }
    if (!layout.hash.empty()) {
        std::string input;
        for (const RowSlot& slot : layout.hash) {
            Value v;
            if (!encode(slot, &v))
                return false;
            // Each hash input is one null byte (0 for null, 1 otherwise), a four-byte big-endian
            // length, then the bytes: "ab" adds 01 00 00 00 02 'a' 'b'.
            input += char(v.isNull ? 0 : 1);
            for (int shift = 24; shift >= 0; shift -= 8)
                input += char(v.bytes.size() >> shift);
            input += v.bytes;
        }
        const uint64_t hash = rowHash(input.data(), input.size());
        // The 64-bit hash becomes eight big-endian bytes under the row-hash column's position,
        // after every image slot.
        Value h{std::string(), false};
        for (int shift = 56; shift >= 0; shift -= 8)
            h.bytes += char(hash >> shift);
        slots.push_back({COLCMP_ROW_HASH_COLUMN, h});
    }
    for (size_t i = 0; withHashValues && i < layout.extra.size(); ++i) {
        Value v;
        if (!encode(layout.extra[i], &v))
            return false;
        standIn(&v);
        slots.push_back({layout.extra[i].position, v});
    }
    image->clear();
    // The image is a slot count, then every position, then every length, with 0x8000 marking a
    // null, then the non-null bytes back to back. For example, a key "-17" and one null give 00
    // 02, the two positions, 00 03 80 00, then "-17".
    put16(*image, uint16_t(slots.size()));
    for (const auto& s : slots)
        put16(*image, uint16_t(s.first));
    for (const auto& s : slots)
        put16(*image, s.second.isNull ? 0x8000 : uint16_t(s.second.bytes.size()));
    for (const auto& s : slots)
        if (!s.second.isNull)
            *image += s.second.bytes;
    return true;
}

TEST(RowEncoder, WriteDecimalMatchesToChars)
{
    // The cases are zero, both extremes, each power of ten up to 10^18 with its neighbours and
    // their negatives, and then 20000 random values.
    std::vector<int64_t> values = {0, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    for (int64_t p = 1; p <= 1000000000000000000LL; p *= 10)
        for (int64_t v : {p - 1, p, p + 1})
            values.insert(values.end(), {v, -v});
    std::mt19937_64 random(58);
    for (int i = 0; i < 20000; ++i)
        values.push_back(int64_t(random() >> (random() % 64)) * (i % 2 ? -1 : 1));
    for (int64_t v : values) {
        char expected[24], got[24];
        // Filling the buffer with '#' first lets the check after the call see any byte written
        // past the first 20.
        memset(got, '#', sizeof got);
        const std::string want(expected, std::to_chars(expected, expected + sizeof expected, v).ptr);
        // writeDecimal returns the end of its text; the bytes up to that end must equal
        // std::to_chars' text for the same value.
        EXPECT_EQ(std::string(got, writeDecimal(got, v)), want) << v;
        // Scratch stores stay within the 20 bytes callers make room for.
        EXPECT_EQ(std::string(got + 20, 4), "####") << v;
    }
}

// Whether writeCommonRow must take a row whose non-key values are all value
// in format: a null, an integer as a number, an integer or finite double as
// a float, or text as a string no longer than an image holds once trimmed.
bool takenInOnePass(const SqlValue& value, QVFormat::Format format, bool truncate)
{
    // Formats outside number, float and the three string formats are never taken in one pass,
    // whatever the value.
    if (format != QVFormat::Number && format != QVFormat::Float && format != QVFormat::String &&
        format != QVFormat::StringEn && format != QVFormat::Clob)
        return false;
    switch (value.type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return format == QVFormat::Number || format == QVFormat::Float;
    case SQLITE_FLOAT:
        return format == QVFormat::Float && std::isfinite(value.real);
    case SQLITE_TEXT: {
        if (format == QVFormat::Number || format == QVFormat::Float)
            return false;
        size_t n = size_t(value.length);
        // With truncation, trailing blanks are cut before the length is compared, so the case of
        // 32767 letters and three blanks passes only when truncating.
        while (truncate && n > 0 && value.bytes[n - 1] == ' ')
            --n;
        return n <= RowEncoder::kMaxImageValue;
    }
    default:
        return false;
    }
}

// The one-pass form writes prepare's image where it has room, after a row of
// another shape, and declines (for prepare to do) every row it must not take.
void checkCommonRow(RowEncoder& encoder, const SqlValue* values, const SqlValue& value, QVFormat::Format format,
                    bool truncate, const std::string& expected)
{
    // The other row's values are all null or integers, so it is taken exactly when the format
    // alone allows one pass; writing it first makes sure the next call leaves nothing of it in the
    // output.
    const SqlValue other[] = {integer(5), null(), null(), integer(-1)};
    // The buffer has 64 spare bytes past the expected image, so a decline can only come from the
    // value and never from lack of room.
    std::string out(expected.size() + 64, '#');
    ASSERT_EQ(encoder.writeCommonRow(other, out.data(), out.size()) > 0, takenInOnePass(null(), format, truncate));
    const size_t length = encoder.writeCommonRow(values, out.data(), out.size());
    if (!takenInOnePass(value, format, truncate)) {
        EXPECT_EQ(length, 0u);
        return;
    }
    ASSERT_EQ(length, expected.size());
    EXPECT_EQ(out.substr(0, length), expected);
    int64_t key = 0;
    EXPECT_TRUE(encoder.keyInteger(0, &key));
    EXPECT_EQ(key, -17);
    EXPECT_EQ(std::string(encoder.keyValue(0).data, encoder.keyValue(0).length), "-17");
    // Without room for the whole image it declines.
    EXPECT_EQ(encoder.writeCommonRow(values, out.data(), expected.size() - 1), 0u);
    EXPECT_EQ(encoder.writeCommonRow(values, out.data(), 3), 0u);
}

// Each case: one key column, then a value in every format under test as a
// compare column (image), a hash column, and a hash column that is also in
// the image (a confirm reply adds it).
TEST(RowEncoder, InPlaceFormsGiveTheReferenceBytes)
{
    // The long text is over the image limit, and the blank-padded text meets it only once its
    // three trailing blanks are cut. The short blob is built with an explicit length because its
    // first byte is zero.
    const std::string longText(40000, 'x');
    const std::string longSpaces = std::string(32767, 'y') + "   ";
    const std::string shortBlob("\0\xff z", 4), emptyBlob;
    const struct Case {
        const char* what;
        SqlValue value;
    } cases[] = {
        {"null", null()},
        {"empty text", text("")},
        {"blanks only", text("   ")},
        {"trailing blanks", text("customer 12  ")},
        {"leading blanks", text("  7")},
        {"number text", text("+1.50e1")},
        {"negative integer", integer(-42)},
        {"zero", integer(0)},
        {"eight digits", integer(99999999)},
        {"nine digits", integer(-100000000)},
        {"sixteen digits", integer(9999999999999999LL)},
        {"large integer", integer(9007199254740993LL)},
        {"smallest integer", integer(std::numeric_limits<int64_t>::min())},
        {"largest integer", integer(std::numeric_limits<int64_t>::max())},
        {"real", real(2.25)},
        {"negative zero", real(-0.0)},
        {"tiny real", real(5e-324)},
        {"large real", real(1e300)},
        {"blob", blob(shortBlob)},
        {"empty blob", blob(emptyBlob)},
        {"text over 32767 bytes", text(longText)},
        {"blob over 32767 bytes", blob(longText)},
        {"32767 bytes once blanks are cut", text(longSpaces)},
        {"timestamp text", text("2024-01-02T03:04:05.5Z")},
        {"text of 33 bytes", text("a text of thirty-three bytes, yes")},
        {"infinite real", real(std::numeric_limits<double>::infinity())},
    };
    const QVFormat::Format formats[] = {QVFormat::Number,    QVFormat::Float, QVFormat::DecFloat, QVFormat::String,
                                        QVFormat::StringEn,  QVFormat::Clob,  QVFormat::Blob,     QVFormat::Binary,
                                        QVFormat::TimeStamp, QVFormat::Date};
    for (bool truncate : {false, true})
        for (QVFormat::Format format : formats)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", format " + std::to_string(int(format)) +
                             (truncate ? ", truncating" : ""));
                // values holds four entries: the key -17, the case's value twice, and a fixed
                // integer. The image holds the key and one copy of the value; the hash takes the
                // second copy, the first copy and the integer.
                RowLayout layout;
                layout.add(&layout.image, 0, QVFormat::Number);
                layout.keyCount = 1;
                layout.add(&layout.image, 1, format);
                layout.add(&layout.hash, 2, format);
                layout.add(&layout.hash, 1, format);
                layout.add(&layout.hash, 3, QVFormat::Number);
                // Extra repeats the first and third hash slots, so an image with hash values
                // carries those inputs as well.
                layout.extra.push_back(layout.hash[0]);
                layout.extra.push_back(layout.hash[2]);
                const SqlValue values[] = {integer(-17), c.value, c.value, integer(123456789012LL)};
                for (bool withHashValues : {false, true}) {
                    std::string expected;
                    // When the reference cannot encode the row, encode must fail too, with an
                    // error that says the value cannot be encoded.
                    const bool ok = referenceImage(layout, values, truncate, withHashValues, &expected);
                    RowEncoder encoder(layout, truncate, {"k", "a", "b", "c"}, "t");
                    ASSERT_EQ(encoder.encode(values, withHashValues), ok) << encoder.error();
                    if (!ok) {
                        EXPECT_NE(encoder.error().find("cannot be encoded"), std::string::npos) << encoder.error();
                        continue;
                    }
                    EXPECT_EQ(std::string(encoder.image()), expected);
                    // The two-step form, after a different row.
                    const SqlValue other[] = {integer(5), null(), null(), integer(-1)};
                    ASSERT_TRUE(encoder.encode(other, withHashValues));
                    ASSERT_TRUE(encoder.prepare(values, withHashValues));
                    std::string written(encoder.imageSize(), '\0');
                    encoder.writeImage(written.data());
                    EXPECT_EQ(written, expected);
                    int64_t key = 0;
                    EXPECT_TRUE(encoder.keyInteger(0, &key));
                    EXPECT_EQ(key, -17);
                    EXPECT_EQ(std::string(encoder.keyValue(0).data, encoder.keyValue(0).length), "-17");
                    // The one-pass form is checked only on images without hash values.
                    if (!withHashValues)
                        checkCommonRow(encoder, values, c.value, format, truncate, expected);
                }
            }
}

TEST(RowEncoder, KeysOverTheImageLimitAndNonFiniteFloatsAreRefused)
{
    // 32768 bytes is one past the image limit and 32767 is exactly at it, so only the first key is
    // refused.
    const std::string longKey(32768, 'k'), longestKey(32767, 'k');
    RowLayout layout;
    layout.add(&layout.image, 0, QVFormat::String);
    layout.keyCount = 1;
    layout.add(&layout.hash, 1, QVFormat::Float);
    RowEncoder encoder(layout, false, {"k", "f"}, "t");
    const SqlValue tooLong[] = {text(longKey), real(1)};
    EXPECT_FALSE(encoder.encode(tooLong, false));
    EXPECT_NE(encoder.error().find("Table t, column k: value is longer than 32767 bytes"), std::string::npos)
        << encoder.error();
    const SqlValue infinite[] = {text("k"), real(std::numeric_limits<double>::infinity())};
    // An infinite real in a float hash column makes prepare fail, and the error names column f.
    EXPECT_FALSE(encoder.prepare(infinite, false));
    EXPECT_NE(encoder.error().find("column f: value cannot be encoded"), std::string::npos) << encoder.error();
    const SqlValue fine[] = {text(longestKey), real(1)};
    EXPECT_TRUE(encoder.encode(fine, false));
}

} // namespace
