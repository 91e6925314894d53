// Numeric column values: stored NonStop and decimal forms to and from integers,
// doubles and text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qvlib/qvstd/numcnv.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Puts the sign in bit 31, the fraction field from bit 9 up and the exponent in the low nine bits;
// as the cases show, the value is (1 + fraction / 2^22) times 2^(exponent - 256), so fraction 1 <<
// 21 with exponent 257 is 1.5 times 2 = 3.0, and exponent 255 alone gives 0.5.
uint32_t tdmWord(bool negative, uint32_t fraction, uint32_t exponent)
{
    return (negative ? 0x80000000u : 0u) | (fraction << 9) | exponent;
}

TEST(NumcnvColumn, TdmFloatToIeee)
{
    struct Case {
        uint32_t word;
        float expected;
    } cases[] = {
        {tdmWord(false, 0, 256), 1.0f},        {tdmWord(true, 0, 256), -1.0f},
        {tdmWord(false, 1u << 21, 257), 3.0f}, {0, 0.0f},
        {tdmWord(false, 0, 255), 0.5f},
    };
    for (const Case& c : cases) {
        uint32_t word = c.word;
        // The conversion works in place on the word; the float is then read back bit for bit.
        NUMCNV_tdm_float_to_ieee(&word, 4);
        float f;
        std::memcpy(&f, &word, 4);
        EXPECT_EQ(f, c.expected) << std::hex << c.word;
    }
    // Eight-byte values are left to the byte-order conversion.
    uint64_t wide = 0x0123456789ABCDEFull;
    NUMCNV_tdm_float_to_ieee(&wide, 8);
    EXPECT_EQ(wide, 0x0123456789ABCDEFull);
}

TEST(NumcnvColumn, ColumnToInt64)
{
    // The sign cases show the layouts: 152 carries the sign in the first byte (0xB1 reads as digit
    // 1, negative), 154 in the last byte, 153 as a trailing character and 151 as a leading one;
    // 155 is packed, with a final nibble D for negative and C for positive; 130 to 134 are
    // little-endian integers, the odd codes unsigned; 64 is a two-byte little-endian length
    // followed by text whose point is dropped, so 1.5 reads as 15.
    struct Case {
        int16_t type;
        Bytes bytes;
        int32_t digits;
        int result;
        int64_t value;
    } cases[] = {
        {152, {0xB1, '2', '3'}, 0, 1, -123},
        {152, {'1', '2', '3'}, 0, 1, 123},
        {154, {'1', '2', 0xB3}, 0, 1, -123},
        {153, {'1', '2', '3', '-'}, 0, 1, -123},
        {153, {'1', '2', '3', '+'}, 0, 1, 123},
        {151, {'-', '0', '4', '2'}, 0, 1, -42},
        {150, {'0', '4', '2'}, 0, 1, 42},
        {150, {'4', 'x'}, 0, 0, 0},
        {155, {0x12, 0x3D}, 3, 1, -123},
        {155, {0x01, 0x23, 0x4C}, 4, 1, 1234},
        {155, {0x1A, 0x3C}, 3, 0, 0},
        {130, {0xFE, 0xFF}, 0, 1, -2},
        {131, {0xFE, 0xFF}, 0, 1, 65534},
        {132, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 1, -1},
        {133, {0xFF, 0xFF, 0xFF, 0xFF}, 0, 1, 4294967295LL},
        {134, {1, 0, 0, 0, 0, 0, 0, 0x80}, 0, 1, INT64_MIN + 1},
        {64, {3, 0, '1', '.', '5', 'x'}, 0, 1, 15},
        {64, {0, 0}, 0, 1, 0},
        {64, {9, 0, '1'}, 0, 0, 0}, // length beyond the value
        {130, {1}, 0, 0, 0}, // too short for its type
    };
    for (const Case& c : cases) {
        int64_t v = 0;
        // Returns 1 on success and 0 for a bad digit or nibble, a value too short for its type, or
        // a stored length beyond the bytes given.
        EXPECT_EQ(NUMCNV_column_to_int64(&v, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.digits, c.type),
                  c.result)
            << c.type;
        if (c.result) {
            EXPECT_EQ(v, c.value) << c.type;
        }
    }
    int64_t untouched = 77;
    // Type 0 is accepted but writes nothing, so the value keeps 77.
    EXPECT_EQ(NUMCNV_column_to_int64(&untouched, "ab", 2, 0, 0), 1);
    EXPECT_EQ(untouched, 77);
    std::string longText(101, '1');
    // 101 digits are refused for type 150.
    EXPECT_EQ(NUMCNV_column_to_int64(&untouched, longText.data(), 101, 0, 150), 0);
}

TEST(NumcnvColumn, DigitsToPacked)
{
    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // With sign argument 0, four digits in three bytes get a leading zero nibble and a final C: 0
    // 1 2 3 4 C; sign argument 1 gives a final D, so -123 fits two bytes.
    ASSERT_EQ(NUMCNV_digits_to_packed("1234", 4, out, 3, 0), 1);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x01, 0x23, 0x4C}));
    ASSERT_EQ(NUMCNV_digits_to_packed("123", 3, out, 2, 1), 1);
    EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x12, 0x3D}));
    // Two bytes hold only three digits beside the sign nibble, so four digits fail; a non-digit
    // fails as well.
    EXPECT_EQ(NUMCNV_digits_to_packed("1234", 4, out, 2, 0), 0);
    EXPECT_EQ(NUMCNV_digits_to_packed("12a4", 4, out, 3, 0), 0);
}

TEST(NumcnvColumn, Int64ToDecimalColumn)
{
    struct Case {
        int64_t value;
        int16_t type;
        int32_t length;
        int32_t digits;
        int result;
        Bytes expected;
    } cases[] = {
        {-42, 151, 4, 0, 0, {'-', '0', '4', '2'}},
        {-42, 153, 4, 0, 0, {'0', '4', '2', '-'}},
        {42, 153, 4, 0, 0, {'0', '4', '2', '+'}},
        {-42, 150, 4, 0, 1, {}},
        {42, 150, 4, 0, 0, {'0', '0', '4', '2'}},
        {-42, 152, 3, 0, 0, {0xB0, '4', '2'}},
        {-42, 154, 3, 0, 0, {'0', '4', 0xB2}},
        {-123, 155, 2, 3, 0, {0x12, 0x3D}},
        {12345, 150, 4, 0, 1, {}}, // more digits than the column holds
        {INT64_MIN, 151, 20, 0, 0, {'-', '9', '2', '2', '3', '3', '7', '2', '0', '3',
                                    '6', '8', '5', '4', '7', '7', '5', '8', '0', '8'}},
    };
    for (const Case& c : cases) {
        char out[32];
        std::memset(out, 'Z', sizeof out);
        int32_t written = -1;
        // This direction returns 0 on success and 1 on failure, the reverse of column_to_int64; on
        // success written equals the column length and the digits are zero padded to it, so -42 in
        // four characters becomes -042.
        EXPECT_EQ(NUMCNV_int64_to_decimal_column(c.value, out, c.length, c.type, c.digits, &written), c.result)
            << c.value << " " << c.type;
        if (c.result == 0) {
            EXPECT_EQ(written, c.length);
            EXPECT_EQ(Bytes(out, out + c.length), c.expected) << c.value << " " << c.type;
        }
        // Every case, failed or not, must leave the byte after the column untouched.
        EXPECT_EQ(out[c.length], 'Z') << "wrote beyond the column";
    }
}

TEST(NumcnvColumn, Int64ToColumnChecksBothEnds)
{
    struct Case {
        int64_t value;
        int16_t type;
        int result;
    } cases[] = {
        {32767, 130, 1},
        {32768, 130, 0},
        {-32768, 130, 1},
        {-32769, 130, 0},
        {65535, 131, 1},
        {65536, 131, 0},
        {-1, 131, 0},
        {INT32_MAX, 132, 1},
        {INT64_C(2147483648), 132, 0},
        {INT32_MIN, 132, 1},
        {INT64_C(-2147483649), 132, 0},
        {INT64_C(4294967295), 133, 1},
        {INT64_C(4294967296), 133, 0},
        {-1, 133, 0},
        {INT64_MIN, 134, 1},
    };
    for (const Case& c : cases) {
        unsigned char out[8] = {};
        // Each limit and its neighbour just outside are tried; a value that fits is read back
        // through column_to_int64 to check that the bytes round-trip.
        EXPECT_EQ(NUMCNV_int64_to_column(c.value, out, 8, c.type, 0), c.result) << c.value << " " << c.type;
        if (c.result) {
            int64_t back = 0;
            ASSERT_EQ(NUMCNV_column_to_int64(&back, out, 8, 0, c.type), 1);
            EXPECT_EQ(back, c.value);
        }
    }
    char text[5] = "ZZZZ";
    // int64_to_column returns 1 on success, unlike int64_to_decimal_column; it writes -05 into
    // three characters with no terminator, so the Z after them stays.
    EXPECT_EQ(NUMCNV_int64_to_column(-5, text, 3, 151, 0), 1);
    EXPECT_EQ(std::string(text), "-05Z");
    // A negative value into type 150 fails and leaves the text as it was.
    EXPECT_EQ(NUMCNV_int64_to_column(-5, text, 3, 150, 0), 0);
    EXPECT_EQ(std::string(text), "-05Z");
}

TEST(NumcnvColumn, ColumnToBinary)
{
    unsigned char value[] = {'-', '1', '2'};
    int16_t out16 = 0;
    // The text -12 goes into a two-byte integer; type 141 copies an eight-byte double unchanged,
    // and an output size of 3 is refused.
    ASSERT_EQ(NUMCNV_column_to_binary(&out16, value, 3, 151, 2, 0), 1);
    EXPECT_EQ(out16, -12);
    double d = 2.5, copy = 0;
    ASSERT_EQ(NUMCNV_column_to_binary(&copy, &d, 8, 141, 8, 0), 1);
    EXPECT_EQ(copy, 2.5);
    EXPECT_EQ(NUMCNV_column_to_binary(&out16, value, 3, 151, 3, 0), 0);
}

TEST(NumcnvColumn, AdjustScale)
{
    struct Case {
        int64_t value;
        int16_t from, to;
        int64_t expected;
    } cases[] = {
        {12345, 3, 1, 123}, {12355, 3, 1, 124}, {-12355, 3, 1, -124}, {5, 0, 2, 500},
        {77, 2, 2, 77},     {15, 1, 0, 2},      {-15, 1, 0, -2},      {14, 1, 0, 1},
    };
    for (const Case& c : cases) {
        int64_t v = c.value;
        // adjust_scale takes the new scale before the old one; lowering it rounds half away from
        // zero (123.55 becomes 124, -1.5 becomes -2), raising it multiplies, so 5 at scale 0
        // becomes 500 at scale 2.
        adjust_scale(&v, c.to, c.from);
        EXPECT_EQ(v, c.expected) << c.value << " " << c.from << "->" << c.to;
    }
}

TEST(NumcnvColumn, FloatAndScaledText)
{
    char out[64];
    double third = 1.0 / 3, negThird = -1.0 / 3;
    NUMCNV_float_to_text(out, &third, 8);
    EXPECT_STREQ(out, "0.3333333333333333");
    NUMCNV_float_to_text(out, &negThird, 8);
    // Both texts are 18 characters, so the minus sign costs the negative value one digit.
    EXPECT_STREQ(out, "-0.333333333333333");
    float f = 0.5f;
    EXPECT_EQ(NUMCNV_float_to_text(out, &f, 4), 3);
    EXPECT_STREQ(out, "0.5");

    struct Case {
        int64_t value;
        int16_t scale;
        int32_t width;
        int isSigned;
        const char* expected;
    } cases[] = {
        {-1234, 2, 4, 1, "-12.34"},
        {5, 3, 4, 1, "0.005"},
        {5, -2, 4, 1, "500"},
        {0, -2, 4, 1, "0"},
        {-1, 0, 2, 0, "65535"},
        {-1, 0, 1, 1, "-1"},
        {INT64_MIN, 0, 8, 1, "-9223372036854775808"},
        {7, 21, 8, 1, "0.000000000000000000007"},
    };
    for (const Case& c : cases) {
        unsigned char bytes[8];
        std::memcpy(bytes, &c.value, 8); // little-endian: the low bytes first
        // The low width bytes are read as an integer, signed or not; the scale puts that many
        // digits after the point and a negative scale appends zeros, so -1 read as two unsigned
        // bytes is 65535 and 7 at scale 21 gets twenty zeros after the point.
        NUMCNV_scaled_int_to_text(out, bytes, c.scale, c.width, c.isSigned);
        EXPECT_STREQ(out, c.expected);
    }

    unsigned char packed[] = {0x12, 0x3D};
    // The packed bytes of -123 print with one digit after the point.
    ASSERT_EQ(NUMCNV_decimal_column_to_text(out, packed, 155, 1, 2, 3), 1);
    EXPECT_STREQ(out, "-12.3");
}

TEST(NumcnvColumn, DoubleAndTextReading)
{
    double d = 12.5;
    int64_t v = 0;
    int16_t scale = 0;
    // 12.5 becomes 125 at scale 1; 1e300 has no int64 form, so the call returns 0.
    ASSERT_EQ(NUMCNV_double_to_numeric(&d, &v, &scale), 1);
    EXPECT_EQ(v, 125);
    EXPECT_EQ(scale, 1);
    d = 1e300;
    EXPECT_EQ(NUMCNV_double_to_numeric(&d, &v, &scale), 0);

    double out = 0;
    // Only the first three characters are read, so 2.25 reads as 2.2.
    EXPECT_EQ(NUMCNV_text_to_double("2.25xyz", 3, &out), 1);
    EXPECT_EQ(out, 2.2);
    std::string longText = "1" + std::string(300, '0');
    // The text is 301 characters, yet the result is 1e254: only the first 255 characters count.
    EXPECT_EQ(NUMCNV_text_to_double(longText.data(), static_cast<int32_t>(longText.size()), &out), 1);
    EXPECT_EQ(out, 1e254);
}

TEST(NumcnvColumn, HexAndBytes)
{
    char out[40];
    // The digit count is a minimum width after 0x; wider values are never cut, as 0x100000000 and
    // 0x12345 show.
    EXPECT_STREQ(NUMCNV_int64_to_hex_text(31, out, 4), "0x001F");
    EXPECT_STREQ(NUMCNV_int64_to_hex_text(0x100000000LL, out, 4), "0x100000000");
    EXPECT_STREQ(NUMCNV_int64_to_hex_text(1, out, 12), "0x000000000001");
    EXPECT_STREQ(NUMCNV_int64_to_hex_text(0x12345, out, 2), "0x12345");

    unsigned char bytes[] = {0x01, 0x00};
    // The first byte is the most significant, so 01 00 is 256.
    EXPECT_EQ(NUMCNV_bytes_to_decimal_text(bytes, out, 2), 1);
    EXPECT_STREQ(out, "256");
    unsigned char blanks[] = {' ', 0};
    // A blank byte makes the call return 0 while the text still holds 0x2000 = 8192; nine bytes
    // return 0 with an empty text.
    EXPECT_EQ(NUMCNV_bytes_to_decimal_text(blanks, out, 2), 0);
    EXPECT_STREQ(out, "8192");
    unsigned char nine[9] = {1};
    EXPECT_EQ(NUMCNV_bytes_to_decimal_text(nine, out, 9), 0);
    EXPECT_STREQ(out, "");

    unsigned char raw[] = {0x0A, 0xFF, 0x00};
    int32_t length = 0;
    // Hex is written in upper case, two characters per byte, and length gets the character count.
    NUMCNV_bytes_to_hex(raw, 3, out, &length);
    EXPECT_STREQ(out, "0AFF00");
    EXPECT_EQ(length, 6);
    unsigned char back[4] = {};
    int32_t count = 0;
    NUMCNV_hex_to_bytes("0aFF00", 6, back, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Bytes(back, back + 3), Bytes(raw, raw + 3));
    // Reading stops at the first pair that is not hex, so only one byte is counted.
    NUMCNV_hex_to_bytes("0Azz", 4, back, &count);
    EXPECT_EQ(count, 1);
}

TEST(NumcnvColumn, SmallHelpers)
{
    EXPECT_EQ(NUMCNV_power_of_ten(0), 1);
    // Negative powers give 1.
    EXPECT_EQ(NUMCNV_power_of_ten(-3), 1);
    EXPECT_EQ(NUMCNV_power_of_ten(18), INT64_C(1000000000000000000));
    unsigned char unaligned[9] = {0, 2, 0, 0, 0, 0, 0, 0, 0};
    // The eight bytes are read from an odd address in little-endian order.
    EXPECT_EQ(NUMCNV_read_int64(unaligned + 1), 2);
    EXPECT_EQ(NUMCNV_round_up_even(7), 8);
    EXPECT_EQ(NUMCNV_round_up_even(8), 8);
}

} // namespace
