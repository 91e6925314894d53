// Integer to decimal text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "qvlib/qvstd/numcnv.h"

namespace {

TEST(NumcnvFormat, SignedThirtyTwoBit)
{
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {190, "190"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        char out[16];
        std::memset(out, 'z', sizeof(out));
        // The return is the text length, and the text is terminated, which the z fill would
        // expose; INT32_MIN prints in full although its magnitude has no int32 form.
        EXPECT_EQ(NUMCNV_format_i32(out, c.value), static_cast<int>(std::strlen(c.text))) << c.text;
        EXPECT_STREQ(out, c.text);
    }
}

} // namespace

namespace {

// Each width is tried at its extremes, including the signed minimums, whose magnitude is one more
// than the type's maximum.
TEST(NumcnvFormat, VariableWidthOfEveryWidth)
{
    char out[32];
    EXPECT_EQ(NUMCNV_format_i8(out, -128), 4);
    EXPECT_STREQ(out, "-128");
    EXPECT_EQ(NUMCNV_format_i8(out, 127), 3);
    EXPECT_STREQ(out, "127");
    EXPECT_EQ(NUMCNV_format_u8(out, 255), 3);
    EXPECT_STREQ(out, "255");
    EXPECT_EQ(NUMCNV_format_i16(out, INT16_MIN), 6);
    EXPECT_STREQ(out, "-32768");
    EXPECT_EQ(NUMCNV_format_u16(out, 65535), 5);
    EXPECT_STREQ(out, "65535");
    EXPECT_EQ(NUMCNV_format_u32(out, UINT32_MAX), 10);
    EXPECT_STREQ(out, "4294967295");
    EXPECT_EQ(NUMCNV_format_i64(out, INT64_MIN), 20);
    EXPECT_STREQ(out, "-9223372036854775808");
    EXPECT_EQ(NUMCNV_format_i64(out, 0), 1);
    EXPECT_STREQ(out, "0");
    EXPECT_EQ(NUMCNV_format_u64(out, UINT64_MAX), 20);
    EXPECT_STREQ(out, "18446744073709551615");
}

TEST(NumcnvFormat, FixedWidthPadsAndWritesNoTerminator)
{
    char out[32];
    std::memset(out, 'z', sizeof(out));
    // Fixed forms write exactly width characters, zero padded, return the start of the buffer and
    // leave the next byte alone.
    EXPECT_EQ(NUMCNV_format_u16_fixed(out, 42, 5), out);
    EXPECT_EQ(std::string(out, 6), "00042z");
    std::memset(out, 'z', sizeof(out));
    NUMCNV_format_i32_fixed(out, -42, 5);
    // -42 in five characters becomes -0042: the sign takes the first place and zeros fill the
    // rest.
    EXPECT_EQ(std::string(out, 6), "-0042z");
    std::memset(out, 'z', sizeof(out));
    NUMCNV_format_i64_fixed(out, INT64_MIN, 20);
    EXPECT_EQ(std::string(out, 21), "-9223372036854775808z");
    std::memset(out, 'z', sizeof(out));
    NUMCNV_format_u64_fixed(out, 0, 3);
    EXPECT_EQ(std::string(out, 4), "000z");
    std::memset(out, 'z', sizeof(out));
    NUMCNV_format_i8_fixed(out, -128, 4);
    EXPECT_EQ(std::string(out, 5), "-128z");
}

} // namespace
