// Date, time and interval text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "RaisedMessages.h"
#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/timecnv.h"

namespace {

// Fields that are not read come back as -1 even though te starts zeroed, so the parser resets them
// before reading.
TEST(TimecnvText, ParseDatetime)
{
    struct Case {
        const char* text;
        int result;
        int16_t zone, year, hour, millisecond, microsecond;
    } cases[] = {
        {"2024-02-29 13:45:10.25 GMT", 7, 0, 2024, 13, 250, 0},
        {"2024-02-29 13:45:10.123456 SOURCE", 7, 2, 2024, 13, 123, 456},
        {"2023-02-29", 0, 1, 2023, -1, 0, 0},
        {"13:45", 2, 1, -1, 13, 0, 0},
        {"2024-01-05", 3, 1, 2024, -1, 0, 0},
        {"2024-01-05, 10:20:30", 6, 1, 2024, 10, 0, 0},
        {"25:00", 0, 1, -1, 25, 0, 0},
        {"hello", 0, 1, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        char text[64];
        std::strcpy(text, c.text);
        time_elements te{};
        int32_t consumed = -1;
        int16_t zone = 9;
        EXPECT_EQ(TIMECNV_parse_datetime(text, &te, &consumed, &zone), c.result) << c.text;
        EXPECT_EQ(zone, c.zone) << c.text;
        EXPECT_EQ(te.year, c.year) << c.text;
        EXPECT_EQ(te.hour, c.hour) << c.text;
        EXPECT_EQ(te.millisecond, c.millisecond) << c.text;
        EXPECT_EQ(te.microsecond, c.microsecond) << c.text;
    }
}

TEST(TimecnvText, ParseDatetimeOnTwoThreads)
{
    auto work = [](const char* input, int16_t expectedDay, int16_t expectedZone, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000; ++i) {
            char text[64];
            std::strcpy(text, input);
            time_elements te{};
            int32_t consumed = 0;
            int16_t zone = 1;
            // Each thread checks against its own input, so any state shared between calls would
            // show up as a wrong day or zone.
            if (TIMECNV_parse_datetime(text, &te, &consumed, &zone) != 6 || te.day != expectedDay ||
                zone != expectedZone)
                *ok = false;
        }
    };
    bool ok1 = false, ok2 = false;
    std::thread a(work, "2024-03-01 10:00:00 GMT", 1, 0, &ok1);
    std::thread b(work, "2021-07-15 11:30:00 SOURCE", 15, 2, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(TimecnvText, TimeZoneWord)
{
    struct Case {
        const char* text;
        int16_t zone;
        std::vector<int> messages;
    } cases[] = {
        {"10:00 GMT", 0, {}},
        {"10:00 SOURCE", 2, {}},
        {"10:00", 7, {197}},
        {"10:00 UTC", 7, {380}},
    };
    for (const Case& c : cases) {
        RaisedMessages raised;
        char text[32];
        std::strcpy(text, c.text);
        int16_t zone = 7;
        get_time_zone(text, &zone);
        EXPECT_EQ(zone, c.zone) << c.text;
        EXPECT_EQ(raised.numbers(), c.messages) << c.text;
    }
}

TEST(TimecnvText, MdyText)
{
    char out[40];
    int32_t length = 0;
    time_elements te{};
    // 1 PM becomes 13, and the milliseconds are padded to nine digits.
    ASSERT_EQ(TIMECNV_parse_mdy_text(out, &te, "Jan 5 2024 1:02:03:004PM", &length), 1);
    EXPECT_STREQ(out, "2024-01-05 13:02:03.004000000");
    // 29 is the length of the text written to out.
    EXPECT_EQ(length, 29);
    // The output and length pointers may be null; 12 AM maps to hour 0.
    ASSERT_EQ(TIMECNV_parse_mdy_text(nullptr, &te, "Jan 5 2024 12:00:00:000AM", nullptr), 1);
    EXPECT_EQ(te.hour, 0);
    // The month name must come first, and it must be a known month.
    EXPECT_EQ(TIMECNV_parse_mdy_text(out, &te, "5 Jan 2024 1:02:03:004PM", &length), 0);
    EXPECT_EQ(TIMECNV_parse_mdy_text(out, &te, "Foo 5 2024 1:02:03:004PM", &length), 0);
    // A full month name in lower case is accepted.
    EXPECT_EQ(TIMECNV_month_number("december"), 12);
}

TEST(TimecnvText, IntervalToSeconds)
{
    struct Case {
        const char* text;
        int64_t seconds;
        const char* error;
    } cases[] = {
        {"5 minutes", 300, ""},
        {"2D", 172800, ""},
        {"3\tHOURS", 10800, ""},
        {"5 weeks", 0, "x: Time qualifier must be either DAYS, HOURS, MINUTES or SECONDS"},
        {"0 S", 0, "x: Invalid number in interval"},
    };
    for (const Case& c : cases) {
        char text[32], error[160] = "";
        std::strcpy(text, c.text);
        // Unit words match in any case and in short or long form; a tab works as a separator.
        EXPECT_EQ(TIMECNV_interval_to_seconds(text, error, "x: "), c.seconds) << c.text;
        EXPECT_STREQ(error, c.error) << c.text;
    }
    // An empty interval: the prefix is followed directly by the rest of the text.
    char empty[8] = "";
    char error[160] = "";
    EXPECT_EQ(TIMECNV_interval_to_seconds(empty, error, "x"), 0);
    EXPECT_STREQ(error, "xspecification.  Interval not specified");
}

TEST(TimecnvText, SplitAndJoinInterval)
{
    db_intv parts;
    const char text[] = "-3 04:05:06.7";
    // The last two arguments name the first and last field, day 2 through fraction 6; the slots
    // are indexed by field.
    ASSERT_EQ(TIMECNV_split_interval(text, sizeof text - 1, 2, 6, &parts), 1);
    EXPECT_EQ(parts.sign, '-');
    EXPECT_STREQ(parts.slots[2], "3");
    EXPECT_STREQ(parts.slots[6], "7");
    char out[64];
    int32_t length = 0;
    TIMECNV_join_interval(&parts, 3, 6, 0, out, &length);
    // The day is dropped, not carried into the hours, and the fraction is padded to nine digits.
    EXPECT_EQ(std::string(out, length), "-04:05:06.700000000");

    // All blanks, or fewer fields than the range asks for, give -2.
    EXPECT_EQ(TIMECNV_split_interval("   ", 3, 2, 6, &parts), -2);
    EXPECT_EQ(TIMECNV_split_interval("3 04", 4, 2, 6, &parts), -2);
    // A leading non-digit, or more fields than fit the range, give -3.
    EXPECT_EQ(TIMECNV_split_interval("x3", 2, 2, 6, &parts), -3);
    EXPECT_EQ(TIMECNV_split_interval("1 2 3", 5, 5, 6, &parts), -3);

    ASSERT_EQ(TIMECNV_split_interval("+2-05", 5, 0, 1, &parts), 1);
    TIMECNV_join_interval(&parts, 0, 1, 1, out, &length);
    EXPECT_EQ(std::string(out, length), "+2-05");

    col_def source{}, target{};
    source.most_sig_dt = 2;
    source.least_sig_dt = 6;
    source.ext_len = sizeof text - 1;
    target.most_sig_dt = 3;
    target.least_sig_dt = 6;
    target.scale = 3;
    ASSERT_EQ(TIMECNV_convert_interval_column(out, text, &source, &target), 1);
    // The target's scale of 3 cuts the fraction to three digits, and the three days are again
    // dropped rather than turned into hours.
    EXPECT_STREQ(out, "-04:05:06.700");

    ASSERT_EQ(TIMECNV_interval_to_db_text(out, "3 04:05:06.1234567891", &source), 1);
    // A plus sign is added when none is given, and the fraction is cut to nine digits.
    EXPECT_STREQ(out, "+3 04:05:06.123456789");
    col_def yearMonth{};
    yearMonth.most_sig_dt = 0;
    yearMonth.least_sig_dt = 1;
    // The trailing x is ignored once both year-month fields are read.
    ASSERT_EQ(TIMECNV_interval_to_db_text(out, "-12-05x", &yearMonth), 1);
    EXPECT_STREQ(out, "-12-05");
    // A lone number gives -2 for a year-month column and -3 for one starting at hour.
    EXPECT_EQ(TIMECNV_interval_to_db_text(out, "12", &yearMonth), -2);
    EXPECT_EQ(TIMECNV_interval_to_db_text(out, "12", &target), -3);

    TIMECNV_zero_day_time_interval(out, 15);
    EXPECT_STREQ(out, "+0 00:00:00.0");
    TIMECNV_zero_year_month_interval(out, 6);
    EXPECT_STREQ(out, "+0-00");
}

TEST(TimecnvText, AddHoursMinutes)
{
    struct Case {
        TIMECNV_clock_fields in;
        int32_t hours, minutes;
        TIMECNV_clock_fields out;
    } cases[] = {
        {{0, 30, 23, 31, 12, 2023}, 1, 0, {0, 30, 0, 1, 1, 2024}},
        {{0, 10, 0, 1, 3, 2024}, 0, -20, {0, 50, 23, 29, 2, 2024}},
        {{0, 10, 0, 1, 1, 2024}, -1, 0, {0, 10, 23, 31, 12, 2023}},
        {{0, 50, 10, 28, 2, 2023}, 13, 15, {0, 5, 0, 1, 3, 2023}},
    };
    for (const Case& c : cases) {
        TIMECNV_clock_fields f = c.in;
        TIMECNV_add_hours_minutes(&f, c.hours, c.minutes);
        EXPECT_EQ(f.minute, c.out.minute);
        EXPECT_EQ(f.hour, c.out.hour);
        EXPECT_EQ(f.day, c.out.day);
        EXPECT_EQ(f.month, c.out.month);
        EXPECT_EQ(f.year, c.out.year);
    }
}

TEST(TimecnvText, ColumnTexts)
{
    char out[40];
    TIMECNV_compact_to_datetime_text(out, "20240105103000", 19);
    EXPECT_STREQ(out, "2024-01-05:10:30:00");
    TIMECNV_compact_to_datetime_text(out, "240105", 10);
    // A six-digit text has a two-digit year, and 19 is put in front of it.
    EXPECT_STREQ(out, "1924-01-05");
    TIMECNV_compact_to_datetime_text(out, "00000000", 10);
    // An all-zero date gives empty text.
    EXPECT_STREQ(out, "");

    char text[40] = "2024x01x05x10x20x30x";
    // Mode 0 writes -, -, :, :, : and . into the separator positions in order.
    EXPECT_EQ(TIMECNV_set_separators(text, 20, 0), 1);
    EXPECT_STREQ(text, "2024-01-05:10:20:30.");
    EXPECT_EQ(TIMECNV_set_separators(text, 20, 2), -3);

    col_def source{}, target{};
    source.data_type = 0;
    source.bin_len = 5;
    source.most_sig_dt = 3;
    target.data_type = 0;
    target.bin_len = 19;
    target.most_sig_dt = 0;
    std::memset(out, 0, sizeof out);
    TIMECNV_convert_datetime_column("10:20", out, &source, &target);
    // The missing date is filled with 1900-01-01 and the missing seconds with 00.
    EXPECT_STREQ(out, "1900-01-01:10:20:00");
}

} // namespace
