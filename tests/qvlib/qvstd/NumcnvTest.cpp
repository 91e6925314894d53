// Number comparison, reading and testing of numeric text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "RaisedMessages.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/numcnv.h"

namespace {

// A copy of the text in a block of exactly its length, with no terminator, so
// that a read past the length is a fault the address sanitizer sees.
struct ExactText {
    // The block holds length + 1 bytes; only the first length bytes are the text.
    explicit ExactText(const std::string& text) : length(static_cast<int>(text.size())), data(new char[text.size() + 1])
    {
        std::memcpy(data.get(), text.data(), text.size());
        // The extra byte holds a digit that would change any result it reached.
        data[text.size()] = '9';
    }
    // The length passed to the functions under test; the byte after it is never part of the text.
    int length;
    std::unique_ptr<char[]> data;
};

// Both texts go through ExactText, so neither comparison can rely on a terminator.
int compareNumeric(const std::string& a, const std::string& b)
{
    ExactText x(a), y(b);
    return NUMCNV_compare_numeric(x.data.get(), x.length, y.data.get(), y.length);
}

int compareFloat(const std::string& a, const std::string& b)
{
    ExactText x(a), y(b);
    return NUMCNV_compare_float(x.data.get(), x.length, y.data.get(), y.length);
}

struct CompareCase {
    const char* a;
    const char* b;
    int expected;
};

TEST(NumcnvCompare, NumericTextByValue)
{
    // Each case is also checked with its texts swapped, which must negate the result; empty text
    // and a lone minus equal zero, and the 30-digit texts are compared beyond what 64 bits hold.
    const CompareCase cases[] = {
        {"-0", "0", 0},
        {"0.0", "", 0},
        {"-12", "-5", -1},
        {"0.5", "0.25", 1},
        {"00012", "12", 0},
        {"+7", "7", 0},
        {"1.50", "1.5", 0},
        {"10", "9", 1},
        {"-10", "-9", -1},
        {"-0.0", "0", 0},
        {"0", "-0.00", 0},
        {"12", "12.5", -1},
        {"12.", "12", 0},
        {"-1", "0", -1},
        {"0", "-1", 1},
        {"-1.5", "-1.25", -1},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {".5", "0.5", 0},
        {"", "", 0},
        {"-", "0", 0},
        {"0.001", "0.0009", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareNumeric(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NumcnvCompare, ReadsOnlyWithinTheLengths)
{
    // Texts cut out of a longer buffer: what follows them never counts.
    const char buffer[] = "12599";
    // The first two characters of buffer equal 12; the first three are 125, which is greater than
    // 12.
    EXPECT_EQ(NUMCNV_compare_numeric(buffer, 2, "12", 2), 0);
    EXPECT_EQ(NUMCNV_compare_numeric(buffer, 3, buffer, 2), 1);
    // 12 and 1.2e1 are equal by value.
    EXPECT_EQ(NUMCNV_compare_float(buffer, 2, "1.2e1", 5), 0);
}

TEST(NumcnvCompare, FloatTextByValue)
{
    RaisedMessages raised;
    // 1e400 is beyond a double's range yet still compares greater than 1e300, and no message is
    // raised.
    const CompareCase cases[] = {
        {"1e2", "100", 0},  {"2E1", "1E2", -1}, {"2E1", "2e1", 0},     {"1.5E3", "1500", 0},
        {"-1e-3", "0", -1}, {"1.0", "1", 0},    {"1e400", "1e300", 1}, {"-2.5e0", "-2.4", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareFloat(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareFloat(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(raised.all().empty());
}

TEST(NumcnvCompare, OverlongFloatTextIsReportedAndComparedByItsWholeValue)
{
    RaisedMessages raised;
    // 100 characters worth 1e100; its first 99 alone would be worth 1e95.
    std::string longText = "1" + std::string(95, '0') + "e+05";
    ASSERT_EQ(longText.size(), 100u);
    // Each comparison raises 1072 once, yet it uses the whole 100 characters, so the text is above
    // 1e99 and equal to 1e100.
    EXPECT_EQ(compareFloat(longText, "1e99"), 1);
    EXPECT_EQ(compareFloat("1e100", longText), 0);
    ASSERT_EQ(raised.numbers(), (std::vector<int>{1072, 1072}));
    EXPECT_EQ(raised.text(1072), "A text is longer than its limit of 99 characters (length 100)");
}

// One getNumeric case: allowUnits switches the K, M and G suffixes; result 1 expects value and
// scale, and 0 expects both outputs untouched.
struct NumericCase {
    const char* text;
    int allowUnits;
    int result;
    int64_t value;
    int16_t scale;
};

TEST(NumcnvGetNumeric, ReadsValueScaleAndUnits)
{
    RaisedMessages raised;
    // Units multiply by 1024, 1024^2 or 1024^3 and keep the scale: 1.5K is 15 at scale 1 times
    // 1024 = 15360, and 8G is 8 times 2^30 = 8589934592; with units off, 1.5K reads as 15. KB in
    // either case is accepted and text after it ignored, but 2KX, a trailing blank, a second point
    // or an inner minus fail.
    const NumericCase cases[] = {
        {"-12.345", 1, 1, -12345, 3},   {"1.5K", 1, 1, 15360, 1}, {"1.5K", 0, 1, 15, 1},    {"2KB", 1, 1, 2048, 0},
        {"2kb", 1, 1, 2048, 0},         {"2KX", 1, 0, 0, 0},      {"1-2", 1, 0, 0, 0},      {"", 1, 1, 0, 0},
        {"8G", 1, 1, 8589934592LL, 0},  {"+42", 0, 1, 42, 0},     {"3M", 1, 1, 3145728, 0}, {"1.2.3", 1, 0, 0, 0},
        {"5KBanything", 1, 1, 5120, 0}, {"-", 1, 1, 0, 0},        {"12 ", 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ExactText t(c.text);
        int64_t value = 777;
        int16_t scale = 77;
        // Returns 1 on success and 0 on failure; after a failure, value and scale must still hold
        // 777 and 77.
        ASSERT_EQ(NUMCNV_getNumeric(t.data.get(), t.length, &value, &scale, c.allowUnits), c.result) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(scale, c.scale) << c.text;
        } else {
            EXPECT_EQ(value, 777) << c.text;
            EXPECT_EQ(scale, 77) << c.text;
        }
    }
    EXPECT_TRUE(raised.all().empty());
}

TEST(NumcnvGetNumeric, TwentyDigitsAreReported)
{
    RaisedMessages raised;
    int64_t value = 0;
    int16_t scale = 0;
    // Twenty digits are still read and the call returns 1, but 1072 reports a 19-character limit.
    EXPECT_EQ(NUMCNV_getNumeric("12345678901234567890", 20, &value, &scale, 1), 1);
    ASSERT_EQ(raised.numbers(), std::vector<int>{1072});
    EXPECT_EQ(raised.text(1072), "A text is longer than its limit of 19 characters (length 20)");
    // The value wrapped around in 64 bits.
    EXPECT_EQ(static_cast<uint64_t>(value), 12345678901234567890ULL);
}

TEST(NumcnvGetNumeric, OverflowAfterAUnitIsReported)
{
    RaisedMessages raised;
    int64_t value = 0;
    int16_t scale = 0;
    // Both calls return 1 even though the value does not fit.
    EXPECT_EQ(NUMCNV_getNumeric("9000000000G", 11, &value, &scale, 1), 1);
    EXPECT_EQ(NUMCNV_getNumeric("-9000000000G", 12, &value, &scale, 1), 1);
    // The limit of G is (2^63-1) >> 30 = 8589934591; its negative twin is one more.
    EXPECT_EQ(NUMCNV_getNumeric("-8589934592G", 12, &value, &scale, 1), 1);
    // -8589934592 times 2^30 is exactly INT64_MIN, so it fits and nothing is raised; the same
    // holds for 8589934591G.
    EXPECT_EQ(value, INT64_MIN);
    EXPECT_EQ(NUMCNV_getNumeric("8589934591G", 11, &value, &scale, 1), 1);
    // Only the two calls that are out of range raised a message: 1160 above, 1159 below.
    ASSERT_EQ(raised.numbers(), (std::vector<int>{1160, 1159}));
    EXPECT_EQ(raised.text(1160), "The number 9000000000G is above the largest value that fits");
    EXPECT_EQ(raised.text(1159), "The number -9000000000G is below the smallest value that fits");
}

TEST(NumcnvGetNumeric, OverflowNamesTheTableAndColumnOfAnActiveContext)
{
    RaisedMessages raised;
    static file_def table; // large: kept off the stack
    std::memset(&table, 0, sizeof(table));
    std::strcpy(table.tandem_file, "T");
    col_def columns[2];
    std::memset(columns, 0, sizeof(columns));
    char c1[] = "C1";
    char c2[] = "C2";
    columns[0].name = c1;
    columns[1].name = c2;
    table.cols = columns;
    table.num_cols = 2;
    // In order: the table, the column index, counted from zero so that 1 names C2, and whether the
    // record is active.
    NUMCNV_table_context context{&table, 1, 1};

    CErrorContext* errors = CErrorContext::GetErrorContext();
    const ContextItemID id = CContext::GetID("ErrNUMCNVTableContext");
    // The context is looked up by this name; the item stores a pointer to the local context, so it
    // is removed before the test ends.
    errors->SetItem(id, CDataItem(static_cast<const void*>(&context)));
    int64_t value = 0;
    int16_t scale = 0;
    NUMCNV_getNumeric("9000000000G", 11, &value, &scale, 1);
    NUMCNV_getNumeric("-9000000000G", 12, &value, &scale, 1);
    // An index outside the columns, and an inactive record, give the plain messages.
    context.column = 2;
    NUMCNV_getNumeric("9000000000G", 11, &value, &scale, 1);
    context.column = 1;
    context.active = 0;
    NUMCNV_getNumeric("-9000000000G", 12, &value, &scale, 1);
    errors->RemoveItem(id);

    // With the context in place, overflow raises 1507 and 1506, naming the column and the table;
    // the last two calls give the plain 1160 and 1159.
    ASSERT_EQ(raised.numbers(), (std::vector<int>{1507, 1506, 1160, 1159}));
    EXPECT_EQ(raised.text(1507), "The number 9000000000G of column C2 in table T is above the largest value that fits");
    EXPECT_EQ(raised.text(1506),
              "The number -9000000000G of column C2 in table T is below the smallest value that fits");
}

TEST(NumcnvText, ConvertToInt)
{
    const struct {
        const char* text;
        int result;
        int32_t number;
    } cases[] = {{"-", 1, 0},
                 {"+5", 0, 5},
                 {"5a", 1, 0},
                 {"-17", 0, -17},
                 {"007", 0, 7},
                 {"+", 1, 0},
                 {"1-", 1, 0},
                 {" 5", 1, 0},
                 {"2147483647", 0, 2147483647},
                 {"-2147483648", 0, INT32_MIN},
                 {"99999999999", 0, 2147483647},
                 {"-99999999999", 0, INT32_MIN}};
    for (const auto& c : cases) {
        ExactText t(c.text);
        int32_t number = 0;
        // Returns 0 on success and 1 on failure; a lone sign, a leading blank or a trailing
        // non-digit fails, and values beyond int32 clamp to INT32_MAX or INT32_MIN.
        ASSERT_EQ(NUMCNV_convert_to_int(t.data.get(), t.length, &number), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

TEST(NumcnvText, Exponent)
{
    const struct {
        const char* text;
        int result;
        int32_t value;
    } cases[] = {{"99990", 1, 99990}, {"-99990", 1, -99990}, {"99991", 0, 0}, {"12a", 0, 0},
                 {"", 0, 0},          {"+12", 1, 12}};
    for (const auto& c : cases) {
        ExactText t(c.text);
        int32_t value = -1;
        // Returns 1 on success; exponents up to 99990 in either direction are accepted, while
        // 99991, empty text and 128 digits are refused.
        ASSERT_EQ(NUMCNV_get_exponent(t.data.get(), t.length, &value), c.result) << c.text;
        if (c.result == 1) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    std::string longText(128, '1');
    int32_t value = 0;
    EXPECT_EQ(NUMCNV_get_exponent(longText.data(), 128, &value), 0);
}

TEST(NumcnvText, IsNumericText)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"12", 1},    {"-1.5", 1},   {".5", 1},    {"+", 1},   {"1e5", 1},   {"1E-5", 1},
                 {"1e", 1},    {"1.5e+3", 1}, {"", 0},      {"a", 0},   {"1.2.3", 0}, {"1e5.3", 0},
                 {"1e5e3", 0}, {"1-2", 0},    {"1e+-2", 0}, {".5.", 0}, {"12 ", 0},   {"e5", 0}};
    for (const auto& c : cases) {
        ExactText t(c.text);
        // A lone plus and 1e with no exponent digits are accepted; e5 with no mantissa and a
        // trailing blank are not.
        EXPECT_EQ(NUMCNV_is_numeric_text(t.data.get(), t.length), c.expected) << c.text;
    }
}

TEST(NumcnvText, ScanNumber)
{
    const struct {
        const char* text;
        int allowPoint;
        int allowExponent;
        int consumed;
    } cases[] = {{"123abc", 1, 1, 3}, {"-1.5x", 1, 1, 4}, {"-1.5x", 0, 1, 2}, {"1.2.3", 1, 1, 3}, {"1e5x", 1, 1, 3},
                 {"1e5x", 1, 0, 1},   {"1ex", 1, 1, 1},   {"1e-7", 1, 1, 4},  {"1e+x", 1, 1, 1},  {"e5", 1, 1, 0},
                 {"-x", 1, 1, 0},     {".5", 1, 1, 2},    {".", 1, 1, 0},     {"1e5.5", 1, 1, 3}, {"", 1, 1, 0}};
    // Returns a pointer just past the number at the start; the point is taken only when allowPoint
    // is set, an e only with digits after it (1e+x stops after the 1), and a lone point or sign
    // consumes nothing.
    for (const auto& c : cases)
        EXPECT_EQ(NUMCNV_scan_number(c.text, c.allowPoint, c.allowExponent) - c.text, c.consumed) << c.text;
}

TEST(NumcnvText, IsIntegerText)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"12", 1}, {"-12", 1}, {"+0", 1},  {"-", 0},  {"+", 0},
                 {"", 0},   {"1.0", 0}, {"12a", 0}, {" 1", 0}, {"--1", 0}};
    // A sign needs at least one digit after it, and nothing but digits may follow.
    for (const auto& c : cases)
        EXPECT_EQ(NUMCNV_is_integer_text(c.text), c.expected) << c.text;
    // Null text gives 0.
    EXPECT_EQ(NUMCNV_is_integer_text(nullptr), 0);
}

} // namespace
