/*
 * Checks RWDBValue conversions between text, signed and unsigned 64-bit numbers and null, the
 * quoting and masking of values written to traces, the parsing of the date-time text forms the
 * back ends return, and DBScriptRunner's splitting of a schema script into statements.
 */
#include <gtest/gtest.h>

#include "platform/db/DBScriptRunner.h"
#include "platform/db/RWDBValue.h"

TEST(RWDBValueConversions, TableOfCases)
{
    // Each row gives one value and what each accessor must answer for it. The all-ones unsigned
    // value reads back as -1 when signed, and text reads only its leading digits, so "12abc" gives
    // 12 and "abc" gives 0.
    struct Case {
        RWDBValue v;
        std::string text;
        long long asInt;
        unsigned long long asUnsigned;
        bool null;
    } cases[] = {
        {RWDBValue(), "", 0, 0, true},
        {RWDBValue(-5), "-5", -5, static_cast<unsigned long long>(-5LL), false},
        {RWDBValue(18446744073709551615ULL), "18446744073709551615", -1, 18446744073709551615ULL, false},
        {RWDBValue("12abc"), "12abc", 12, 12, false},
        {RWDBValue("abc"), "abc", 0, 0, false},
        {RWDBValue(std::string("4294967296")), "4294967296", 4294967296LL, 4294967296ULL, false},
        {RWDBValue(2.75), "2.75", 2, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.asString(), c.text);
        EXPECT_EQ(c.v.asInt64(), c.asInt) << c.text;
        EXPECT_EQ(c.v.asUnsigned64(), c.asUnsigned) << c.text;
        EXPECT_EQ(c.v.isNull(), c.null) << c.text;
    }
}

TEST(RWDBValueConversions, TraceTextQuotesAndMasks)
{
    // A single quote inside the text is doubled and the whole is quoted. A value marked secret
    // traces as asterisks, and null traces as the bare word NULL.
    EXPECT_EQ(RWDBValue("it's").traceText(), "'it''s'");
    EXPECT_EQ(RWDBValue("secret").secret().traceText(), "*****");
    EXPECT_EQ(RWDBValue().traceText(), "NULL");
    // A default-made RWDBDateTime turns into a null value.
    EXPECT_EQ(RWDBValue(RWDBDateTime()).isNull(), true);
}

TEST(RWDBDateTimeText, ParsesTheFormsTheBackEndsReturn)
{
    // Fractions come back with exactly three digits: ".5" pads to ".500" and ".123456" cuts to
    // ".123". A date alone means midnight, a 'T' separator is taken, and month 13 or garbage gives
    // an empty string.
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"2026-03-04 05:06:07.891", "2026-03-04 05:06:07.891"},
        {"2026-03-04 05:06:07", "2026-03-04 05:06:07.000"},
        {"2026-03-04T05:06:07.5", "2026-03-04 05:06:07.500"},
        {"2026-03-04 05:06:07.123456", "2026-03-04 05:06:07.123"},
        {"2026-03-04", "2026-03-04 00:00:00.000"},
        {"2026-13-04 05:06:07", ""},
        {"garbage", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RWDBDateTime::fromText(c.text).asString(), c.expected) << c.text;
    // The leap-day moment with 999 ms must survive the trip through epoch milliseconds unchanged.
    RWDBDateTime d(2024, 2, 29, 23, 59, 59, 999);
    EXPECT_EQ(RWDBDateTime::fromEpochMillis(d.toEpochMillis()), d);
    EXPECT_EQ(RWDBDateTime::fromEpochMillis(0).asString(), "1970-01-01 00:00:00.000");
}

TEST(DBScriptRunnerSplit, StatementsEndWithSemicolonAtLineEnd)
{
    // The comment line and blank line are dropped. The trailing semicolon and the "\r\n" leave
    // each statement, while the newlines inside the CREATE TABLE stay.
    auto parts = DBScriptRunner::split("-- comment\nCREATE TABLE A (\n  X INT\n);\n\nINSERT INTO A VALUES (1);\r\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "CREATE TABLE A (\n  X INT\n)");
    EXPECT_EQ(parts[1], "INSERT INTO A VALUES (1)");
}
