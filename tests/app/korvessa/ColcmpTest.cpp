// Column-value comparison over row images as agents send them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/korvessa/colcmp.h"

namespace {

// One value of a row image: its column number and bytes, or a null.
struct Value {
    // The column number written into the image, which the locator's map turns into a slot.
    int column;
    std::string bytes;
    // A null is written with length -32768 and no bytes.
    bool null = false;
};

Value nullAt(int column)
{
    // A null carries no bytes, so only the length marker reaches the image.
    return Value{column, std::string(), true};
}

// Turns pairs of hex digits into bytes, skipping spaces before a pair; for example, "3F80" gives
// the two bytes 0x3F and 0x80. It stops when fewer than two characters remain.
std::string hex(const char* digits)
{
    std::string out;
    for (const char* p = digits; p[0] != '\0' && p[1] != '\0'; p += 2) {
        while (*p == ' ')
            ++p;
        // Reads the two characters as one base-16 byte.
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    }
    return out;
}

// A row image in a block of exactly its size, so that any read past it is a
// fault the address sanitizer sees.
struct RowImage {
    // Owns the block exactly, so the sanitizer catches any read past length.
    std::unique_ptr<unsigned char[]> data;
    int length = 0;

    // Allocates at least one byte, so an empty image still has a non-null pointer while its length
    // stays 0.
    explicit RowImage(const std::vector<unsigned char>& bytes)
        : data(new unsigned char[bytes.size() ? bytes.size() : 1]), length(static_cast<int>(bytes.size()))
    {
        if (!bytes.empty())
            std::memcpy(data.get(), bytes.data(), bytes.size());
    }
};

// Writes the low 16 bits big-endian: 0x1234 gives 0x12 0x34, and -32768 gives 0x80 0x00.
void put16(std::vector<unsigned char>& out, int v)
{
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    out.push_back(static_cast<unsigned char>(v & 0xFF));
}

// The image holds a 16-bit count, then every column number, then every length (the null marker for
// nulls), then all value bytes back to back. For example, "ab" at 0 and "" at 1 gives 00 02, 00
// 00, 00 01, 00 02, 00 00, then 'a' 'b'.
std::vector<unsigned char> imageBytes(const std::vector<Value>& values)
{
    std::vector<unsigned char> out;
    put16(out, static_cast<int>(values.size()));
    for (const auto& v : values)
        put16(out, v.column);
    for (const auto& v : values)
        put16(out, v.null ? -32768 : static_cast<int>(v.bytes.size()));
    for (const auto& v : values)
        out.insert(out.end(), v.bytes.begin(), v.bytes.end());
    return out;
}

RowImage image(const std::vector<Value>& values)
{
    return RowImage(imageBytes(values));
}

// A locator over tables of columnCount columns whose column i goes to
// map[i]; both sides share the map.
struct Locator {
    // Index is a table column, value is its slot, and -1 means the column is not compared.
    std::vector<int> map;
    // One value per slot on each side; the load fills these.
    std::vector<C_ColumnValue> source, target;
    std::vector<int> types;
    // Holds raw pointers into this object's vectors, so a copy of a Locator would still point at
    // the original's storage.
    C_ColumnLocator loc{};

    Locator(std::vector<int> columnMap, std::vector<int> slotTypes, std::vector<unsigned char> keys = {},
            int rowHashSlot = -1)
        : map(std::move(columnMap)), source(slotTypes.size()), target(slotTypes.size()), types(std::move(slotTypes))
    {
        for (size_t i = 0; i < types.size(); ++i) {
            // Every slot starts with no data and length 0. Its key flag is taken from keys, or 0
            // past the end of keys, and the slot's own index is stored as the last field.
            source[i] = target[i] = C_ColumnValue{nullptr, 0, i < keys.size() ? keys[i] : static_cast<unsigned char>(0),
                                                  static_cast<int>(i)};
        }
        loc.count = static_cast<int>(types.size());
        // Both tables have as many columns as the map has entries.
        loc.sourceColumnCount = loc.targetColumnCount = static_cast<int>(map.size());
        loc.sourceMap = loc.targetMap = map.data();
        loc.sourceValues = source.data();
        loc.targetValues = target.data();
        loc.compareTypes = types.data();
        // -1 means no slot receives a row-hash column.
        loc.rowHashSlot = rowHashSlot;
    }
    bool load(const RowImage& s, const RowImage& t)
    {
        // Loads both sides from their images into source and target.
        return COLCMP_loadRows(&loc, s.data.get(), s.length, t.data.get(), t.length, COLCMP_BOTH);
    }
};

// Compares one source value with one target value in a single slot of the type.
int compareOne(int type, const Value& a, const Value& b, int nullsHigh = 0)
{
    // A one-column table whose column 0 is slot 0.
    Locator l({0}, {type});
    RowImage s = image({a}), t = image({b});
    EXPECT_TRUE(l.load(s, t));
    // Returns -1, 0 or 1 for source against target in slot 0.
    return COLCMP_compareColumn(&l.loc, 0, nullsHigh);
}

Value bytes(const std::string& b)
{
    return Value{0, b};
}

// The case names show the types: 0 compares bytes, 1 decimals, 2 float text, 3 binary floats, and
// 4 is bytes where empty equals null. For example, "12.50" against "12.5" is 1 as bytes, since the
// longer value wins after an equal prefix, but 0 as decimals.
TEST(Colcmp, ValuesOfEachType)
{
    const std::string nan = hex("7FF8000000000000");
    const std::string one = hex("3FF0000000000000");
    const struct {
        const char* what;
        int type;
        Value a, b;
        int nullsHigh;
        int expected;
    } cases[] = {
        {"double 0.0 against -0.0", 3, bytes(hex("0000000000000000")), bytes(hex("8000000000000000")), 0, 0},
        {"float 1.0 against 2.0", 3, bytes(hex("3F800000")), bytes(hex("40000000")), 0, -1},
        {"double -2.0 against 1.0", 3, bytes(hex("C000000000000000")), bytes(one), 0, -1},
        {"NaN against 1.0", 3, bytes(nan), bytes(one), 0, 1},
        {"1.0 against NaN", 3, bytes(one), bytes(nan), 0, -1},
        {"NaN against NaN bits", 3, bytes(nan), bytes(hex("7FF8000000000001")), 0, 0},
        {"lengths 8 and 4 as bytes, then length", 3, bytes(hex("3F80000000000000")), bytes(hex("3F800000")), 0, 1},
        {"lengths 8 and 4 differing in the first 4", 3, bytes(hex("3F70000000000000")), bytes(hex("3F800000")), 0, -1},
        {"12.50 against 12.5 as bytes", 0, bytes("12.50"), bytes("12.5"), 0, 1},
        {"12.50 against 12.5 as decimals", 1, bytes("12.50"), bytes("12.5"), 0, 0},
        {"10 against 9 as decimals", 1, bytes("10"), bytes("9"), 0, 1},
        {"10 against 9 as bytes", 0, bytes("10"), bytes("9"), 0, -1},
        {"2E1 against 1E2 as floats", 2, bytes("2E1"), bytes("1E2"), 0, -1},
        {"abc against abcd", 0, bytes("abc"), bytes("abcd"), 0, -1},
        {"high byte sorts after low", 0, bytes("\xff"), bytes("a"), 0, 1},
        {"null against a value", 0, nullAt(0), bytes("a"), 0, -1},
        {"null against a value, nulls high", 0, nullAt(0), bytes("a"), 1, 1},
        {"value against null", 1, bytes("5"), nullAt(0), 0, 1},
        {"null against null", 0, nullAt(0), nullAt(0), 0, 0},
        {"empty against null as bytes", 0, bytes(""), nullAt(0), 0, 1},
        {"empty against null as bytes, nulls high", 0, bytes(""), nullAt(0), 1, -1},
        {"empty against null, empty equals null", 4, bytes(""), nullAt(0), 0, 0},
        {"null against empty, empty equals null", 4, nullAt(0), bytes(""), 1, 0},
        {"empty against empty", 1, bytes(""), bytes(""), 0, 0},
        {"empty against a value", 4, bytes(""), bytes("a"), 0, -1},
        {"a value against empty", 0, bytes("a"), bytes(""), 0, 1},
    };
    // Each case gets a fresh locator through compareOne, so cases cannot affect one another.
    for (const auto& c : cases)
        EXPECT_EQ(compareOne(c.type, c.a, c.b, c.nullsHigh), c.expected) << c.what;
}

TEST(Colcmp, ColumnsOutsideTheMapArePassedOverAndLaterValuesLand)
{
    // Table of 3 columns: column 2 is slot 0, column 0 slot 1, column 1 not compared.
    Locator l({1, -1, 0}, {0, 0});
    // Columns 7 and -3 fall outside the three-column table and column 1 maps to -1. All are
    // skipped, yet column 0 after them still lands in slot 1.
    RowImage s = image({Value{2, "k"}, Value{7, "skipped"}, Value{-3, "neg"}, Value{1, "nc"}, Value{0, "v"}});
    // A null target of length 0 with COLCMP_SOURCE loads only the source side.
    ASSERT_TRUE(COLCMP_loadRows(&l.loc, s.data.get(), s.length, nullptr, 0, COLCMP_SOURCE));
    ASSERT_EQ(l.source[0].length, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.source[0].data), 1), "k");
    ASSERT_EQ(l.source[1].length, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.source[1].data), 1), "v");
    // The target side was not named: untouched.
    EXPECT_EQ(l.target[0].length, 0);
}

TEST(Colcmp, RowsAnswerTheFirstDifferenceAndItsKeyFlag)
{
    // Slot 0 a decimal key, slot 1 a byte column, slot 2 the row hash.
    Locator l({0, 1}, {1, 0, 0}, {1, 0, 0}, 2);
    // The target lists its columns in a different order, so values land by column number, not by
    // position.
    auto rows = [&](const char* key, const char* col, const char* hash, const char* key2, const char* col2,
                    const char* hash2, unsigned char* isKey) {
        RowImage s = image({Value{0, key}, Value{1, col}, Value{2002, hash}});
        RowImage t = image({Value{2002, hash2}, Value{1, col2}, Value{0, key2}});
        EXPECT_TRUE(l.load(s, t));
        return COLCMP_compareRows(&l.loc, isKey, 0);
    };
    unsigned char isKey = 9;
    // As decimals 10 is above 9, so the first difference is in the key slot and isKey becomes 1.
    EXPECT_EQ(rows("10", "a", "h", "9", "b", "h", &isKey), 1);
    EXPECT_EQ(isKey, 1);
    // 10 and 10.0 are equal decimals, so "a" against "b" decides with -1, and that slot is not a
    // key.
    EXPECT_EQ(rows("10", "a", "h", "10.0", "b", "h", &isKey), -1);
    EXPECT_EQ(isKey, 0);
    // Key and column are equal, so the row hash alone decides: "h1" sorts before "h2".
    EXPECT_EQ(rows("10", "a", "h1", "10", "a", "h2", &isKey), -1);
    EXPECT_EQ(isKey, 0);
    EXPECT_EQ(l.source[2].length, 2); // column 2002 went to the row-hash slot
    isKey = 9;
    // isKey is written as 0 even when the rows match, replacing the 9.
    EXPECT_EQ(rows("10", "a", "h", "10", "a", "h", &isKey), 0);
    EXPECT_EQ(isKey, 0);
    // A null isKey pointer is accepted and the result is still returned.
    EXPECT_EQ(rows("10", "a", "h", "9", "b", "h", nullptr), 1);
}

TEST(Colcmp, NullRowLeavesItsSideResetAndAbsentSlotsCompareAsNull)
{
    Locator l({0, 1}, {0, 0});
    RowImage s = image({Value{0, "a"}}); // supplies slot 0 only
    RowImage t = image({Value{0, "a"}, Value{1, "b"}});
    ASSERT_TRUE(l.load(s, t));
    // A slot the image does not supply is marked COLCMP_NO_VALUE with null data.
    EXPECT_EQ(l.source[1].length, COLCMP_NO_VALUE);
    EXPECT_EQ(l.source[1].data, nullptr);
    // The absent value compares as a null: low gives -1, high gives 1.
    EXPECT_EQ(COLCMP_compareColumn(&l.loc, 1, 0), -1);
    EXPECT_EQ(COLCMP_compareColumn(&l.loc, 1, 1), 1);

    // A null image of length 0 resets every source slot and still counts as a successful load.
    ASSERT_TRUE(COLCMP_loadRows(&l.loc, nullptr, 0, t.data.get(), t.length, COLCMP_BOTH));
    for (const auto& v : l.source) {
        EXPECT_EQ(v.data, nullptr);
        EXPECT_EQ(v.length, COLCMP_NO_VALUE);
    }
    EXPECT_EQ(COLCMP_compareColumn(&l.loc, 0, 0), -1);
}

TEST(Colcmp, MalformedImagesLeaveTheirSideReset)
{
    // Overwrites the image's leading big-endian count.
    auto withCount = [](std::vector<unsigned char> b, int count) {
        b[0] = static_cast<unsigned char>(count >> 8);
        b[1] = static_cast<unsigned char>(count);
        return b;
    };
    // A count of 3 with the lists of 2 values and nothing after them.
    std::vector<unsigned char> countPastLists = withCount(imageBytes({Value{0, ""}, Value{1, ""}}), 3);
    // A length of 40 with 10 value bytes.
    std::vector<unsigned char> valuePastEnd = imageBytes({Value{0, std::string(40, 'x')}});
    // Keeps 10 of the 40 value bytes, while the length still says 40.
    valuePastEnd.resize(valuePastEnd.size() - 30);
    // A negative length other than the null marker.
    std::vector<unsigned char> negativeLength = imageBytes({Value{0, "ab"}, Value{1, ""}});
    // Bytes 8 and 9 are the second value's length; 0xFFFB is -5.
    negativeLength[8] = 0xFF;
    negativeLength[9] = 0xFB;
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"count past the lists", countPastLists},
        {"value past the end", valuePastEnd},
        {"negative length", negativeLength},
        {"one byte", {0x00}},
        {"count of 65535 in a short image", withCount(imageBytes({Value{0, "a"}}), 65535)},
    };
    // A new locator for each case, so no earlier load leaves values behind.
    for (const auto& c : cases) {
        Locator l({0, 1}, {0, 0});
        RowImage bad(c.bytes);
        RowImage good = image({Value{0, "a"}, Value{1, "b"}});
        // The sound side loads; the malformed one is reset and the call says so.
        EXPECT_FALSE(COLCMP_loadRows(&l.loc, good.data.get(), good.length, bad.data.get(), bad.length, COLCMP_BOTH))
            << c.what;
        // Source slot 1 holds "b", showing the sound side loaded even though the call returned
        // false.
        EXPECT_EQ(l.source[1].length, 1) << c.what;
        for (const auto& v : l.target) {
            EXPECT_EQ(v.data, nullptr) << c.what;
            EXPECT_EQ(v.length, COLCMP_NO_VALUE) << c.what;
        }
    }
    // An image cut short by its length is malformed even when the bytes exist.
    Locator l({0}, {0});
    RowImage whole = image({Value{0, "abcd"}});
    // One byte short of the image's own length, so the last value byte falls outside the given
    // length and the image is refused.
    EXPECT_FALSE(COLCMP_loadRows(&l.loc, whole.data.get(), whole.length - 1, nullptr, 0, COLCMP_SOURCE));
    EXPECT_TRUE(COLCMP_loadRows(&l.loc, whole.data.get(), whole.length, nullptr, 0, COLCMP_SOURCE));
}

TEST(Colcmp, DecodesBigEndianFloats)
{
    const unsigned char single[] = {0x3F, 0x80, 0x00, 0x00};
    const unsigned char dbl[] = {0xC0, 0, 0, 0, 0, 0, 0, 0};
    // The four bytes are read big-endian as a single-precision float, giving exactly 1.0.
    EXPECT_EQ(COLCMP_getFloat(single, 4), 1.0f);
    // The eight bytes are read big-endian as a double, giving exactly -2.0.
    EXPECT_EQ(COLCMP_getDouble(dbl, 8), -2.0);
}

} // namespace
