// Format numbers, names, wire values and comparison-type codes.
#include <gtest/gtest.h>

#include "app/korvessa2_0/defs/format/FormatNames.h"

namespace {

TEST(FormatNames, EveryFormatRoundTripsThroughItsName)
{
    const char* const names[] = {"string", "string_en", "binary",    "timestamp",     "timestamp_tz",
                                 "date",   "time",      "datetime",  "smalldatetime", "clob",
                                 "blob",   "float",     "dec_float", "interval",      "number"};
    // Formats 1 to 15 take the names in this order, and formatFromName must turn each name back
    // into its format.
    for (int32_t f = 1; f <= 15; ++f) {
        const auto format = static_cast<QVFormat::Format>(f);
        EXPECT_EQ(formatName(format), names[f - 1]) << f;
        EXPECT_EQ(formatFromName(formatName(format)), format) << f;
    }
}

TEST(FormatNames, UnknownNamesAndNumbers)
{
    // Name lookup is exact and case-sensitive, so padded or differently cased names, and even
    // none, give None. Numbers outside 1 to 15 have an empty name.
    for (const char* name : {"String", " string", "string ", "", "NUMBER", "dec-float", "none"})
        EXPECT_EQ(formatFromName(name), QVFormat::None) << '"' << name << '"';
    for (int32_t f : {0, 16, -1, 1000})
        EXPECT_EQ(formatName(static_cast<QVFormat::Format>(f)), "") << f;
}

TEST(FormatNames, WireValues)
{
    struct Case {
        int32_t in;
        int32_t out;
    } cases[] = {{1, 1}, {7, 7}, {15, 15}, {0, 0}, {16, 0}, {-3, 0}, {INT32_MAX, 0}};
    // toFormat and fromFormat both keep 1 to 15 as they are and turn every other value, up to
    // INT32_MAX, into 0.
    for (const Case& c : cases) {
        EXPECT_EQ(toFormat(c.in), c.out) << c.in;
        EXPECT_EQ(fromFormat(static_cast<QVFormat::Format>(c.in)), c.out) << c.in;
    }
}

TEST(FormatNames, ComparisonTypeCodes)
{
    struct Case {
        QVFormat::Format format;
        int32_t code;
    } cases[] = {{QVFormat::Number, 1},    {QVFormat::DecFloat, 2}, {QVFormat::Float, 3},
                 {QVFormat::StringEn, 4},  {QVFormat::String, 0},   {QVFormat::None, 0},
                 {QVFormat::TimeStamp, 0}, {QVFormat::Binary, 0},   {QVFormat::Interval, 0}};
    // Among the formats tried, only Number, DecFloat, Float and StringEn get nonzero codes, 1 to
    // 4; all the rest give 0.
    for (const Case& c : cases)
        EXPECT_EQ(compTypeOfFormat(c.format), c.code) << c.format;
}

TEST(QVFormatTest, NewFormatAndSharedBody)
{
    // A new format reports the flags it was built with. Precision and scale start at -1 and the
    // timezone is empty.
    QVFormat format(QVFormat::Number, true, true, false);
    EXPECT_EQ(format.getFormat(), QVFormat::Number);
    EXPECT_TRUE(format.hasPrecision());
    EXPECT_TRUE(format.hasScale());
    EXPECT_FALSE(format.hasTimezone());
    EXPECT_EQ(format.getPrecision(), -1);
    EXPECT_EQ(format.getScale(), -1);
    EXPECT_EQ(format.getTimezone(), "");

    QVFormat copy(QVFormat::None, false, false, false);
    // Assignment shares the body, so setters called on the copy show through the original.
    copy = format;
    copy.setPrecision(10);
    copy.setTimezone("UTC");
    EXPECT_EQ(format.getPrecision(), 10);
    EXPECT_EQ(format.getTimezone(), "UTC");
}

} // namespace
