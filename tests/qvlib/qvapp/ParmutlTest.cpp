// Parameter utilities.
#include <gtest/gtest.h>

#include <string>

#include "qvlib/qvapp/parmutl.h"

namespace {

TEST(ParmutlParse, IntWithItsErrorTexts)
{
    const struct {
        const char *text;
        int minimum;
        int maximum;
        int result;
        int value;
        const char *error;
    } cases[] = {
        {"42", 0, 100, 1, 42, ""},
        {"-7", -10, 10, 1, -7, ""},
        {"12a", 0, 100, 0, 0, "invalid number"},
        {"", 0, 100, 0, 0, "invalid number"},
        {"7", 10, 5, 0, 0, "low value 10 is greater than high value 5"},
        {"3", 5, 10, 0, 0, "number 3 lower than minimum 5"},
        {"11", 5, 10, 0, 0, "number 11 greater than maximum 10"},
        {"3000000000", INT32_MIN, INT32_MAX, 0, 0, "number 3000000000 greater than maximum 2147483647 int value"},
        {"-3000000000", INT32_MIN, INT32_MAX, 0, 0, "number -3000000000 lower than minimum -2147483648 int value"},
        {"99999999999999999999", 0, 1, 0, 0, "number out of range of long values"},
    };
    for (const auto &c : cases) {
        int value = -99;
        char error[QV_PARSE_ERROR_SIZE] = "";
        ASSERT_EQ(qvParseInt(c.text, &value, c.minimum, c.maximum, error), c.result) << c.text;
        EXPECT_STREQ(error, c.error) << c.text;
        EXPECT_EQ(value, c.result ? c.value : -99) << c.text;
        // Without an error buffer the result is the same.
        EXPECT_EQ(qvParseInt(c.text, &value, c.minimum, c.maximum, nullptr), c.result) << c.text;
    }
}

TEST(ParmutlParse, LongHasNoThirtyTwoBitLimit)
{
    long value = 0;
    char error[QV_PARSE_ERROR_SIZE] = "";
    EXPECT_EQ(qvParseLong("3000000000", &value, 0, 4000000000L, error), 1);
    EXPECT_EQ(value, 3000000000L);
    EXPECT_EQ(qvParseLong("5", &value, 6, 7, error), 0);
    EXPECT_STREQ(error, "number 5 lower than minimum 6");
}

TEST(ParmutlParse, UnsignedShortWithItsErrorTexts)
{
    const struct {
        const char *text;
        uint16_t minimum;
        uint16_t maximum;
        int result;
        const char *error;
    } cases[] = {
        {"70000", 0, 65535, 0, "number 70000 greater than maximum 65535 unsigned short value"},
        {"-1", 0, 65535, 0, "number -1 lower than minimum 0 unsigned short value"},
        {"5", 9, 3, 0, "low value 9 is greater than high value 3"},
        {"2", 3, 9, 0, "number 2 lower than minimum 3"},
        {"10", 3, 9, 0, "number 10 greater than maximum 9"},
        {"65535", 0, 65535, 1, ""},
    };
    for (const auto &c : cases) {
        uint16_t value = 1;
        char error[QV_PARSE_ERROR_SIZE] = "";
        ASSERT_EQ(qvParseUShort(c.text, &value, c.minimum, c.maximum, error), c.result) << c.text;
        EXPECT_STREQ(error, c.error) << c.text;
    }
}

}  // namespace
