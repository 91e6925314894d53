// Numeric text for field mapping: scientific form, fixed rounding, scaled
// integers and mapping a numeric column into a target column's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "qvlib/qvapp/recutl_types.h"
#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/numcnv.h"

namespace {

// One case for the text functions: result -1 expects the call to fail, and 1 expects the text and
// its length as the return value.
struct TextCase {
    const char* text;
    int32_t parameter; // decimals or output size
    int32_t size;
    int result; // -1, or 1 for the expected text
    const char* expected;
};

TEST(NumcnvFieldMap, ToScientific)
{
    TextCase cases[] = {
        {"12345", 0, 12, 1, "1.235E4"}, {"99999", 0, 12, 1, "1E5"}, {"0.00120", 0, 12, 1, "1.2E-3"},
        {"-000", 0, 12, 1, "0"},        {"12345", 0, 10, -1, ""},   {"-12.5", 0, 12, 1, "-1.25E1"},
        {"1.5E3", 0, 12, 1, "1.5E3"},   {"7", 0, 12, 1, "7"},       {"0.99999", 0, 12, 1, "1"},
        {"1x", 0, 12, -1, ""},          {"2E99999", 0, 12, -1, ""}, {"", 0, 12, -1, ""},
    };
    for (const TextCase& c : cases) {
        char out[64];
        // The return is the output length, or -1 for text that is not a number, an exponent out of
        // range or, as 12345 at size 10 shows, a size that is too small; four significant digits
        // are kept and rounded, so 12345 gives 1.235E4 and 99999 carries to 1E5, while results
        // with exponent 0 have no E.
        int n = NUMCNV_to_scientific(c.text, static_cast<int32_t>(std::strlen(c.text)), out, c.size);
        if (c.result < 0) {
            EXPECT_EQ(n, -1) << c.text;
        } else {
            EXPECT_STREQ(out, c.expected) << c.text;
            EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.text;
        }
    }
}

TEST(NumcnvFieldMap, RoundFixed)
{
    TextCase cases[] = {
        {"3.14159", 2, 10, 1, "3.14"}, {"3.14159", 3, 10, 1, "3.142"}, {"9.996", 2, 10, 1, "10"},
        {"0.004", 2, 10, 1, "0"},      {"0.005", 2, 10, 1, "0.01"},    {"1250", -2, 10, 1, "1300"},
        {"1249", -2, 10, 1, "1200"},   {"950", -2, 10, 1, "1000"},     {"49", -2, 10, 1, "0"},
        {"12345", 0, 4, -1, ""},       {"-2.5", 0, 10, 1, "-3"},       {"1.5E3", 0, 10, 1, "1500"},
        {"12E-3", 2, 10, 1, "0.01"},   {"-0.001", 2, 10, 1, "0"},      {"0.999", 2, 10, 1, "1.00"},
        {"5", 2, 10, 1, "5"},          {"000", 2, 10, 1, "0"},         {"abc", 2, 10, -1, ""},
        {"1", 0, 1, -1, ""},
    };
    for (const TextCase& c : cases) {
        char out[64];
        // parameter is the number of decimals, and a negative one rounds left of the point: 1250
        // at -2 gives 1300 and 49 gives 0; halves go away from zero, so -2.5 gives -3, and -0.001
        // at two decimals gives 0 with no sign.
        int n = NUMCNV_round_fixed(c.text, static_cast<int32_t>(std::strlen(c.text)), out, c.parameter, c.size);
        if (c.result < 0) {
            EXPECT_EQ(n, -1) << c.text;
        } else {
            EXPECT_STREQ(out, c.expected) << c.text << " " << c.parameter;
            EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.text;
        }
    }
}

TEST(NumcnvFieldMap, TextToScaled)
{
    struct Case {
        const char* text;
        int result;
        int64_t value;
        int16_t scale;
    } cases[] = {
        {"-12.500", 0, -125, 1}, {"1.5E3", 0, 15, -2},
        {"0", 0, 0, 0},          {"0.005", 0, 5, 3},
        {"1500", 0, 15, -2},     {"1x", -1, 0, 0},
        {"1.2.3", -1, 0, 0},     {"1234567890123456785", 0, 123456789012345679, -1},
    };
    for (const Case& c : cases) {
        int64_t v = 99;
        int16_t s = 99;
        // Returns 0 or -1; trailing zeros leave the value and lower the scale, so 1500 is 15 at
        // scale -2; the 19-digit text loses its last digit with rounding, 1234567890123456785
        // becoming 123456789012345679 at scale -1.
        EXPECT_EQ(NUMCNV_text_to_scaled(c.text, static_cast<int32_t>(std::strlen(c.text)), &v, &s), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(s, c.scale) << c.text;
        }
    }
}

TEST(NumcnvFieldMap, StripLeadingZeros)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"-0", "0"}, {"007.5", "7.5"}, {"-0012", "-12"}, {"+0.5", ".5"}, {"000", "0"}, {"0.E5", "0"}, {"00E3", "0"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        // The text is changed in place and its new length returned; a plus sign is dropped, a
        // minus is dropped when only zero is left, and a zero with an exponent becomes 0.
        EXPECT_EQ(NUMCNV_strip_leading_zeros(buffer), static_cast<int>(std::strlen(c.expected)));
        EXPECT_STREQ(buffer, c.expected) << c.text;
    }
}

TEST(NumcnvFieldMap, PowerText)
{
    char out[8];
    // Exponent 3 with the sign flag set is written as -1000, length 5.
    EXPECT_EQ(NUMCNV_power_text(out, 8, 3, 1), 5);
    EXPECT_STREQ(out, "-1000");
    // 10000 has five digits, and a size of 5 is not enough for it.
    EXPECT_EQ(NUMCNV_power_text(out, 5, 4, 0), -1);
}

TEST(NumcnvFieldMap, MapNumericField)
{
    col_def source{}, target{};
    source.data_type = 130;
    source.int_len = 2;
    source.scale = 2;
    target.data_type = 64;
    target.sub_data_type = 3; // fixed precision
    target.bin_len = 10;
    target.scale = 1;
    target.precision = 5;
    int16_t value = 1234;
    char out[16];
    // 1234 at source scale 2 is 12.34; the target's scale 1 gives 12.3, and bytes_retrieved
    // records its four characters.
    ASSERT_EQ(NUMCNV_map_numeric_field(&source, &value, &target, out), 0);
    EXPECT_STREQ(out, "12.3");
    EXPECT_EQ(target.io.bytes_retrieved, 4);

    // A zero into a target whose scale equals its precision.
    value = 0;
    target.precision = 1;
    // Scale and precision are both 1, and the zero prints as .0 with no digit before the point.
    ASSERT_EQ(NUMCNV_map_numeric_field(&source, &value, &target, out), 0);
    EXPECT_STREQ(out, ".0");

    // Text into a float target too narrow for it falls back to the scientific form.
    col_def text{};
    text.data_type = 0;
    text.ext_len = 16;
    col_def narrow{};
    narrow.data_type = 64;
    narrow.sub_data_type = 2;
    narrow.bin_len = 11;
    const char padded[] = "123456789012    ";
    ASSERT_EQ(NUMCNV_map_numeric_field(&text, padded, &narrow, out), 0);
    // The blanks after the twelve digits are not part of the number, and the result keeps four
    // significant digits.
    EXPECT_STREQ(out, "1.235E11");

    // An ASCII numeric source column.
    col_def ascii{};
    ascii.data_type = 64;
    ascii.sub_data_type = 3;
    // A two-byte length of 5 and then the text -01.5; the leading zero is dropped, and target
    // still has scale 1 from the first case.
    unsigned char stored[] = {5, 0, '-', '0', '1', '.', '5'};
    target.precision = 5;
    ASSERT_EQ(NUMCNV_map_numeric_field(&ascii, stored, &target, out), 0);
    EXPECT_STREQ(out, "-1.5");
}

TEST(RecutlTypes, RequiredAsciiLengthAndAssignment)
{
    struct Case {
        int32_t precision, scale, expected;
    } cases[] = {{0, 0, 50}, {5, 0, 6}, {5, 2, 7}, {5, 5, 8}, {5, -2, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(qvGetRequiredAsciiLength(c.precision, c.scale), c.expected);

    col_def col{};
    // Precision 18 still gets the eight-byte type 134 with 19 external characters; precision 19
    // switches to type 64 with 20 for both lengths.
    qvAssignFixedPrecDataType(&col, 18, 0);
    EXPECT_EQ(col.data_type, 134);
    EXPECT_EQ(col.int_len, 8u);
    EXPECT_EQ(col.ext_len, 19u);
    EXPECT_TRUE(qvIsFixedPrec(&col));
    qvAssignFixedPrecDataType(&col, 19, 0);
    EXPECT_EQ(col.data_type, 64);
    EXPECT_EQ(col.ext_len, 20u);
    EXPECT_EQ(col.int_len, 20u);
    EXPECT_TRUE(qvIsAsciiNumCol(&col));
    qvAssignFixedPrecDataType(&col, 3, 0);
    EXPECT_EQ(col.ext_len, 8u);
    qvAssignAsciiFloatDataType(&col);
    EXPECT_TRUE(qvIsFloat(&col));
    qvAssignNativeFloatDataType(&col);
    EXPECT_EQ(col.data_type, 141);
    EXPECT_TRUE(qvIsNumberInternalType(&col));
}

TEST(RecutlTypes, TypeCodes)
{
    // 191 counts as varying but not as a char type, while 192 counts as both a char and a date
    // type.
    EXPECT_TRUE(qvIsCharType(0));
    EXPECT_FALSE(qvIsCharType(130));
    EXPECT_FALSE(qvIsCharType(191));
    EXPECT_TRUE(qvIsCharType(192));
    EXPECT_TRUE(qvIsVaryingType(191));
    EXPECT_FALSE(qvIsVarcharType(66));
    EXPECT_TRUE(qvIsIntervalType(195));
    EXPECT_FALSE(qvIsIntervalType(208));
    EXPECT_TRUE(qvIsDateType(192));
    EXPECT_TRUE(qvIsBinaryFloatType(143));
    EXPECT_FALSE(qvIsBinaryType(130));
}

} // namespace
