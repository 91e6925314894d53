/*
 * Tests timecnv conversions between jts microsecond counts, calendar elements, Julian day numbers,
 * Unix seconds, 100-ns FILETIME ticks, centisecond stamps and several text forms, along with
 * validation flags and the column datetime helpers. Each test calls the library directly and
 * compares its result with fixed values. The jts of a date at midnight is its Julian day number
 * times one day of microseconds, less half a day. ZoneGuard pins TZ for the local-time tests and
 * restores it afterwards, and te and str build and print elements so that comparisons read as
 * dates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "qvlib/qvstd/timecnv.h"

namespace {
// Runs the test under a fixed zone and restores the previous one.
struct ZoneGuard {
    std::string old;
    bool had;
    // tzset must follow every setenv so the C library rereads TZ; had records whether TZ existed,
    // so the destructor can unset it instead of leaving a value that was never there.
    explicit ZoneGuard(const char* zone)
    {
        const char* tz = std::getenv("TZ");
        had = tz != nullptr;
        if (had)
            old = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

// Arguments run from year down to microsecond, and each one is narrowed to int16_t.
time_elements te(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0)
{
    time_elements t = {int16_t(y),  int16_t(mo), int16_t(d),  int16_t(h),
                       int16_t(mi), int16_t(s),  int16_t(ms), int16_t(us)};
    return t;
}

// The microsecond is printed straight after the millisecond, so 6 ms and 7 µs read as ".006007".
std::string str(const time_elements& t)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%d-%02d-%02d %02d:%02d:%02d.%03d%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond, t.microsecond);
    return buf;
}
} // namespace

TEST(Timecnv, UnixEpochBothWays)
{
    // 2440588 × 86 400 000 000 = 210 866 803 200 000 000, and subtracting half a day (43 200 000
    // 000) gives this value.
    EXPECT_EQ(TIMECNV_ctime_to_jts(0), 210866760000000000LL);
    EXPECT_EQ(TIMECNV_jts_to_ctime(210866760000000000LL), 0);
    // The conversion rounds toward zero, so one microsecond before the epoch still gives 0, not
    // -1.
    EXPECT_EQ(TIMECNV_jts_to_ctime(210866759999999999LL), 0);
    time_elements t;
    // The return value is the Julian day number of the date.
    EXPECT_EQ(TIMECNV_jts_to_elements(210866760000000000LL, &t), 2440588);
    EXPECT_EQ(str(t), "1970-01-01 00:00:00.000000");
    int16_t err = -1;
    EXPECT_EQ(TIMECNV_elements_to_jts(&t, &err), 210866760000000000LL);
    EXPECT_EQ(err, 0);
}

TEST(Timecnv, EpochTable)
{
    struct Case {
        int y, m, d;
        int64_t jts;
    };
    const Case cases[] = {
        {1601, 1, 1, 199222286400000000LL}, {1970, 1, 1, 210866760000000000LL}, {1974, 12, 31, 211024440000000000LL},
        {1980, 1, 1, 211182292800000000LL}, {1, 1, 3, 148731163200000000LL}, // Julian calendar before 1582
    };
    for (const Case& c : cases) {
        int16_t err;
        time_elements t = te(c.y, c.m, c.d);
        EXPECT_EQ(TIMECNV_elements_to_jts(&t, &err), c.jts) << c.y;
        time_elements back;
        TIMECNV_jts_to_elements(c.jts, &back);
        EXPECT_EQ(str(back), str(t));
    }
    // One microsecond before the start of 1-01-03 is outside the range.
    EXPECT_EQ(TIMECNV_jts_is_valid(148731163200000000LL - 1), 0);
    // The upper bound is exclusive: this value is refused, while one microsecond less is accepted.
    EXPECT_EQ(TIMECNV_jts_is_valid(464269060800000000LL), 0);
    EXPECT_EQ(TIMECNV_jts_is_valid(464269060800000000LL - 1), 1);
    time_elements untouched = te(5, 5, 5);
    // An out-of-range value returns 0 and leaves the elements as they were.
    EXPECT_EQ(TIMECNV_jts_to_elements(148731163200000000LL - 1, &untouched), 0);
    EXPECT_EQ(untouched.year, 5);
}

TEST(Timecnv, ValidationFlags)
{
    struct Case {
        time_elements t;
        int16_t flags;
    };
    const Case cases[] = {
        {te(1970, 2, 30), TIMECNV_ERR_DAY},
        {te(1970, 2, 29), 0}, // no leap-year test here
        {te(1970, 1, 1, 24), TIMECNV_ERR_HOUR},
        {te(0, 13, 0), int16_t(TIMECNV_ERR_YEAR | TIMECNV_ERR_MONTH | TIMECNV_ERR_DAY)},
        {te(2000, 1, 1, 0, 60, 60, 1000, 1000),
         int16_t(TIMECNV_ERR_MINUTE | TIMECNV_ERR_SECOND | TIMECNV_ERR_MILLI | TIMECNV_ERR_MICRO)},
    };
    for (const Case& c : cases) {
        int16_t err = 0;
        int64_t j = TIMECNV_elements_to_jts(&c.t, &err);
        EXPECT_EQ(err, c.flags) << str(c.t);
        // A result of 0 must come with some flag set, and a clean conversion must give a non-zero
        // result.
        EXPECT_EQ(j == 0, c.flags != 0);
    }
    int16_t err;
    // April has 30 days, so day 31 is refused and the day flag is set.
    EXPECT_EQ(TIMECNV_date_to_julian_day(2023, 4, 31, &err), 0);
    EXPECT_EQ(err, TIMECNV_ERR_DAY);
}

TEST(Timecnv, CalendarSwitch)
{
    // 1582-10-04 and 1582-10-15 are consecutive day numbers: the ten dropped days of the calendar
    // switch leave no gap.
    EXPECT_EQ(date_to_julian_day(1582, 10, 15), 2299161);
    EXPECT_EQ(date_to_julian_day(1582, 10, 4), 2299160);
    int16_t y, m, d;
    julian_day_to_date(2299160, &y, &m, &d);
    // Packing the date into one number lets a single comparison check all three fields.
    EXPECT_EQ(y * 10000 + m * 100 + d, 15821004);
    julian_day_to_date(2299161, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 15821015);
}

TEST(Timecnv, OutOfRangeStillConverts)
{
    time_elements t;
    // jts 0 is day number 0 plus half a day, so it lands at noon; unlike TIMECNV_jts_to_elements,
    // this call converts values below the valid range.
    jts_to_tm_ext(0, &t, 0);
    EXPECT_EQ(str(t), "-4712-01-01 12:00:00.000000");
}

TEST(Timecnv, CentisecondTimestamps)
{
    unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
    unsigned char blanks[6] = {' ', ' ', 0, ' ', 0, ' '};
    unsigned char hundred[6] = {0, 0, 0, 0, 0, 100};
    time_elements t;
    EXPECT_EQ(TIMECNV_timestamp48_to_elements(zero, &t), 0);
    // A stamp made of blanks and zeros counts as empty, just like an all-zero one.
    EXPECT_EQ(TIMECNV_timestamp48_to_elements(blanks, &t), 0);
    EXPECT_EQ(TIMECNV_timestamp48_to_elements(hundred, &t), 1);
    // The 100 in the last byte is 100 hundredths of a second after 1974-12-31, so one second.
    EXPECT_EQ(str(t), "1974-12-31 00:00:01.000000");
    // 60 days past 1974-12-31 (31 in January, 28 in February) gives 1975-03-01; 13 h 5 min follow,
    // and 742 hundredths give 7.42 s.
    TIMECNV_centis1974_to_elements(8640000LL * 60 + 360000 * 13 + 6000 * 5 + 742, &t);
    EXPECT_EQ(str(t), "1975-03-01 13:05:07.420000");
}

TEST(Timecnv, DayCountFrom1601)
{
    time_elements t = te(0, 0, 0);
    // The argument is a Julian day number: 2305814 is the day of the 1601 jts in EpochTable, and
    // 2440588 the day from UnixEpochBothWays.
    day_count_to_date(2305814, &t);
    EXPECT_EQ(str(t).substr(0, 10), "1601-01-01");
    day_count_to_date(2440588, &t);
    EXPECT_EQ(str(t).substr(0, 10), "1970-01-01");
    day_count_to_date(date_to_julian_day(2000, 2, 29), &t);
    EXPECT_EQ(str(t).substr(0, 10), "2000-02-29");
}

TEST(Timecnv, EpochArithmetic)
{
    unsigned char ft[8];
    TIMECNV_jts_to_filetime(TIMECNV_JTS_1970, ft);
    int64_t raw;
    std::memcpy(&raw, ft, 8);
    // 134 774 days from 1601 to 1970 × 864 000 000 000 ticks of 100 ns; the memcpy reads the bytes
    // in host order.
    EXPECT_EQ(raw, 116444736000000000LL);
    EXPECT_EQ(TIMECNV_filetime_to_jts(ft), TIMECNV_JTS_1970);
    EXPECT_EQ(TIMECNV_micros1980_to_jts(5), TIMECNV_JTS_1980 + 5);
    // A value before 1980 is clamped to 0 instead of going negative.
    EXPECT_EQ(TIMECNV_jts_to_micros1980(TIMECNV_JTS_1980 - 1), 0);
    qvTimeval tv;
    TIMECNV_jts_to_timeval(TIMECNV_JTS_1970 + 12345678, &tv);
    EXPECT_EQ(tv.tv_sec, 12);
    // 12 345 678 µs splits into 12 whole seconds and 345 678 µs.
    EXPECT_EQ(tv.tv_usec, 345678);
    int64_t now = TIMECNV_current_jts();
    // A tolerance of two seconds covers a clock tick between the two readings.
    EXPECT_LE(std::llabs(TIMECNV_jts_to_ctime(now) - int64_t(std::time(nullptr))), 2);
}

TEST(Timecnv, LocalTextRoundTrip)
{
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    int64_t jts = 0;
    // The return value 7 is the number of fields read, from year through fraction.
    EXPECT_EQ(TIMECNV_text_to_jts("2024-07-01 12:30:45.5", &jts), 7);
    char text[32];
    EXPECT_STREQ(TIMECNV_jts_to_text(jts, text), "2024-07-01 12:30:45.500000");
    // July falls in CEST, two hours ahead of GMT.
    EXPECT_STREQ(TIMECNV_jts_to_text_gmt(jts, text), "2024-07-01 10:30:45.500000");
    EXPECT_STREQ(TIMECNV_jts_to_dashed_text(jts, text), "2024-07-01-12.30.45.500000");
    EXPECT_STREQ(TIMECNV_jts_to_colon_text_seconds(jts, text), "2024-07-01:12:30:45");
    int64_t again = 0;
    EXPECT_EQ(TIMECNV_dashed_text_to_jts("2024-07-01-12.30.45.1234567", &again), 7);
    // Of the seven fraction digits, only six are kept, so 1234567 becomes 123456 µs.
    EXPECT_EQ(again - (jts - 500000), 123456);
    int64_t ct = 0;
    TIMECNV_text_to_ctime("1970-01-01 01:00:00.0", &ct);
    // January is in CET, one hour ahead, so 01:00 local time is the Unix epoch.
    EXPECT_EQ(ct, 0);
    EXPECT_STREQ(TIMECNV_ctime_to_text(0, text), "1970-01-01 01:00:00");

    time_elements local = te(1960, 1, 1, 1);
    EXPECT_EQ(TIMECNV_local_elements_to_jts(&local),
              date_to_julian_day(1960, 1, 1) * TIMECNV_MICROS_PER_DAY - TIMECNV_MICROS_HALF_DAY);
    time_elements w = te(2024, 7, 1);
    EXPECT_EQ(TIMECNV_day_of_week(&w), 1); // a Monday
}

TEST(Timecnv, SmallTextForms)
{
    char out[40];
    EXPECT_STREQ(TIMECNV_u64_to_text(1000000000000000005ULL, out), "1000000000000000005");
    EXPECT_STREQ(TIMECNV_u64_to_text(5, out), "5");
    EXPECT_STREQ(TIMECNV_u64_to_text(1000000000ULL, out), "1000000000");
    EXPECT_STREQ(TIMECNV_u64_to_text(9223372036854775807ULL, out), "9223372036854775807");
    // Hours are not capped at two digits: 360061 s is 100 h, 1 min and 1 s.
    EXPECT_STREQ(TIMECNV_seconds_to_hms(360061, out), "100:01:01");
    EXPECT_EQ(TIMECNV_hms_to_seconds("01:02:05"), 3725);
    time_elements t = te(999, 1, 2, 3, 4, 5, 6, 7);
    // The year is padded with a space to four characters, and the microsecond is dropped in favour
    // of three zeros.
    EXPECT_STREQ(TIMECNV_elements_to_text_ms(&t, out), " 999-01-02 03:04:05.006000");
    int n = TIMECNV_month_start_text(out, sizeof(out));
    // The text depends on the current date, so only its length and the tail after the first 7
    // characters are checked.
    EXPECT_EQ(n, 29);
    EXPECT_EQ(std::string(out).substr(7), "-01:00:00:00.000000000");
}

TEST(Timecnv, ElementHelpers)
{
    time_elements a, b;
    TIMECNV_init_elements(&a);
    EXPECT_EQ(str(a), "1970-01-01 00:00:00.000000");
    b = a;
    b.microsecond = 1;
    // The result is 1 when the first argument is earlier, which is the reverse of strcmp's sign.
    EXPECT_EQ(TIMECNV_compare_elements(&a, &b), 1);
    EXPECT_EQ(TIMECNV_compare_elements(&b, &a), -1);
    EXPECT_EQ(TIMECNV_compare_elements(&a, &a), 0);
    time_elements feb = te(2023, 2, 29);
    // Unlike TIMECNV_elements_to_jts, is_valid_date applies the leap-year rule.
    EXPECT_EQ(is_valid_date(&feb), 0);
    feb.year = 2024;
    EXPECT_EQ(is_valid_date(&feb), 1);
    feb.hour = 24;
    EXPECT_EQ(is_valid_time(&feb), 0);
    time_elements early = te(1899, 1, 1);
    // Year 1899 gives 0.
    EXPECT_EQ(TIMECNV_elements_to_jts_lenient(&early), 0);
    time_elements neg = te(2000, 1, 1, -3, -1);
    EXPECT_NE(TIMECNV_elements_to_jts_lenient(&neg), 0);
    // Negative time fields are clamped to 0 in the caller's elements before the conversion.
    EXPECT_EQ(neg.hour, 0);
    EXPECT_EQ(neg.minute, 0);
}

#include "qvlib/qvstd/col_def.h"

TEST(Timecnv, QualifierOffsets)
{
    EXPECT_EQ(TIMECNV_qualifier_offset(4), 14);
    EXPECT_EQ(TIMECNV_qualifier_offset(8), 34);
    // Indexes outside the table give 0.
    EXPECT_EQ(TIMECNV_qualifier_offset(9), 0);
    EXPECT_EQ(TIMECNV_qualifier_offset(-1), 0);
}

TEST(Timecnv, RecognizeDatetimeTexts)
{
    struct Case {
        const char* text;
        int result;
        int16_t first, last;
    };
    const Case cases[] = {
        {"2024-01-05:10:20", 0, 0, 4},
        {"10:20", 0, 3, 4},
        {"10:20:30", 0, 3, 5},
        {"2024-01-05", 0, 0, 2},
        {"2024-01-05 10:20:30", 0, 0, 5},
        {"2024-01", 0, 0, 1},
        {"2024-01-05:10:20:30.123", 0, 0, 6},
        {"2024-0x-05", -1, 7, 7},
        {"12345", -1, 7, 7},
        {"2024-01-05 10", 0, 0, 3},
        {"abc", -1, 7, 7},
    };
    for (const Case& c : cases) {
        col_def col;
        std::memset(&col, 0, sizeof(col));
        // Both fields start at 7 so that a failed recognition, which leaves them untouched, can be
        // seen.
        col.most_sig_dt = 7;
        col.least_sig_dt = 7;
        EXPECT_EQ(TIMECNV_recognize_datetime(&col, c.text, static_cast<int>(std::strlen(c.text))), c.result) << c.text;
        // Field indexes run from year 0 through month, day, hour, minute and second to fraction 6,
        // as the cases show.
        EXPECT_EQ(col.most_sig_dt, c.first) << c.text;
        EXPECT_EQ(col.least_sig_dt, c.last) << c.text;
    }
}

TEST(Timecnv, ConvertToDbTimestamp)
{
    col_def src, dst;
    std::memset(&src, 0, sizeof(src));
    std::memset(&dst, 0, sizeof(dst));
    char out[40];
    // A time laid over the default date, read as year to fraction.
    src.most_sig_dt = 3;
    dst.most_sig_dt = 0;
    dst.bin_len = 26;
    // A target starting at year gets the date 1900-01-01 laid under the time.
    EXPECT_EQ(TIMECNV_convert_to_db_timestamp("10:20:30", &src, 8, &dst, 1, out), 1);
    EXPECT_STREQ(out, "1900-01-01 10:20:30.000000");
    // A date read as a date.
    src.most_sig_dt = 0;
    // bin_len sets the output width: 10 keeps only the date, and 26 reaches to six fraction
    // digits.
    dst.bin_len = 10;
    EXPECT_EQ(TIMECNV_convert_to_db_timestamp("2024-02-29", &src, 10, &dst, 1, out), 1);
    EXPECT_STREQ(out, "2024-02-29");
    // Checks.
    src.most_sig_dt = 3;
    // A separator that does not fit the field order is refused with -3.
    EXPECT_EQ(TIMECNV_convert_to_db_timestamp("10-20-30", &src, 8, &dst, 1, out), -3);
    src.most_sig_dt = 0;
    EXPECT_EQ(TIMECNV_convert_to_db_timestamp("2024:01:05", &src, 10, &dst, 1, out), -3);
    // A target reaching past the default text is cut at its end.
    dst.most_sig_dt = 7;
    dst.bin_len = 50;
    EXPECT_EQ(TIMECNV_convert_to_db_timestamp("2024-01-05", &src, 10, &dst, 0, out), 1);
    EXPECT_STREQ(out, "+00:00");
}
