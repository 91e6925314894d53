// Julian timestamps (component qvstd.conv.time).
#include "qvlib/qvstd/timecnv.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/tdebug.h"

static const char kComponent[] = "qvstd.conv.time";
static const char kVersion[] = "timecnv.cpp 1.0";

// These helpers are declared ahead of their use so the conversion code can post messages 1158,
// 1149 and 1150; their bodies sit at the end of the file.
static CMessage* qvRaiseMessage1158(CSourceContext* source, int64_t jts, int mode);
static CMessage* qvRaiseMessage1149(CSourceContext* source, const char* value, int mode);
static CMessage* qvRaiseMessage1150(CSourceContext* source, const char* value, int mode);

// Indexed by month number 1 to 12, with slot 0 unused; February has 28 days here, and callers add
// the leap day themselves through is_leap_year.
static const int kDaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Same table but with February at 29, so dateErrors accepts February 29 in any year because it
// never checks whether the year is a leap year.
static const int kMaxDaysPerMonth[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int is_leap_year(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0;
}

// A jts counts microseconds: the wall clock is first turned into 100-nanosecond ticks since 1601
// (11644473600 seconds separate 1601 from 1970), then cut to microseconds and shifted by the jts
// of 1601.
int64_t TIMECNV_current_jts()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // File-time resolution: 100-nanosecond units.
    int64_t ft = (static_cast<int64_t>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
    return ft / 10 + TIMECNV_JTS_1601;
}

int TIMECNV_jts_is_valid(int64_t jts)
{
    // The range is half-open: TIMECNV_JTS_MIN is valid, TIMECNV_JTS_END is not.
    return jts >= TIMECNV_JTS_MIN && jts < TIMECNV_JTS_END ? 1 : 0;
}

// Breaks the current instant into UTC fields and reads them back as local standard time (tm_isdst
// 0); the gap is the offset, positive east of Greenwich, so at UTC+2 it is 7200 seconds, returned
// as 7200000000 microseconds.
int64_t local_offset_now()
{
    time_t now = std::time(nullptr);
    struct tm g;
    gmtime_r(&now, &g);
    g.tm_isdst = 0;
    time_t asLocal = std::mktime(&g);
    return (static_cast<int64_t>(now) - static_cast<int64_t>(asLocal)) * TIMECNV_MICROS_PER_SECOND;
}

// ---------------------------------------------------------------------------
// Epochs

int64_t TIMECNV_filetime_to_jts(const void* filetime)
{
    int64_t ft;
    // The 8 bytes are copied rather than read through a cast, so the buffer needs no particular
    // alignment; dividing by 10 drops the sub-microsecond part.
    std::memcpy(&ft, filetime, 8);
    return ft / 10 + TIMECNV_JTS_1601;
}

void TIMECNV_jts_to_filetime(int64_t jts, void* filetime)
{
    int64_t ft = (jts - TIMECNV_JTS_1601) * 10;
    std::memcpy(filetime, &ft, 8);
}

int64_t TIMECNV_ctime_to_jts(int64_t ctime)
{
    // One second past 1970 gives TIMECNV_JTS_1970 + 1000000.
    return ctime * TIMECNV_MICROS_PER_SECOND + TIMECNV_JTS_1970;
}

int64_t TIMECNV_jts_to_ctime(int64_t jts)
{
    // Instants before 1970 clamp to 0 instead of yielding negative seconds.
    if (jts < TIMECNV_JTS_1970)
        return 0;
    return (jts - TIMECNV_JTS_1970) / TIMECNV_MICROS_PER_SECOND;
}

int64_t TIMECNV_jts_to_ctime_ext(int64_t jts, int64_t* out)
{
    int64_t t = TIMECNV_jts_to_ctime(jts);
    // The pointer is optional; the seconds are returned either way.
    if (out != nullptr)
        *out = t;
    return t;
}

void TIMECNV_jts_to_timeval(int64_t jts, qvTimeval* out)
{
    int64_t micros = jts - TIMECNV_JTS_1970;
    out->tv_sec = static_cast<int32_t>(micros / TIMECNV_MICROS_PER_SECOND);
    out->tv_usec = static_cast<int32_t>(micros % TIMECNV_MICROS_PER_SECOND);
}

int64_t TIMECNV_micros1980_to_jts(int64_t micros)
{
    return micros + TIMECNV_JTS_1980;
}

int64_t TIMECNV_jts_to_micros1980(int64_t jts)
{
    // Like the 1970 conversion, instants before the epoch clamp to 0.
    return jts < TIMECNV_JTS_1980 ? 0 : jts - TIMECNV_JTS_1980;
}

int64_t TIMECNV_jts_to_centis1974(int64_t jts)
{
    if (jts < TIMECNV_JTS_1974)
        return 0;
    // Adds the current local offset, not the offset in force at jts, then divides by 10000
    // microseconds per hundredth of a second.
    return (jts + local_offset_now() - TIMECNV_JTS_1974) / 10000;
}

// ---------------------------------------------------------------------------
// Calendar: Julian calendar before 1582-10-15, Gregorian from then on.
// Years are numbered astronomically (the year before 1 is 0).

static const long kGregorianStart = 15 + 31L * (10 + 12L * 1582);

// January and February count as months 13 and 14 of the year before, so each leap day falls at the
// end of a counting year. Example 2000-01-01: jy 1999, jm 14, 730134 + 428 + 1 + 1720995 =
// 2451558, and the Gregorian step adds 2 - 19 + 4 = -13, giving 2451545.
int32_t date_to_julian_day(int year, int month, int day)
{
    int jy = year, jm;
    if (month > 2) {
        jm = month + 1;
    } else {
        --jy;
        jm = month + 13;
    }
    long jul = static_cast<long>(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day + 1720995);
    // Packs the date into one number the same way kGregorianStart is built, so only dates from
    // 1582-10-15 on get the Gregorian century correction.
    if (day + 31L * (month + 12L * year) >= kGregorianStart) {
        int ja = static_cast<int>(0.01 * jy);
        jul += 2 - ja + static_cast<int>(0.25 * ja);
    }
    return static_cast<int32_t>(jul);
}

void julian_day_to_date(int32_t julianDay, int16_t* year, int16_t* month, int16_t* day)
{
    long julian = julianDay, ja;
    // Above 2299160 the jalpha step puts back the century leap days the Gregorian calendar drops.
    // For 2451545 jalpha is 15, ja is 2451558, and the steps below give jc 6715, je 14 and day 1,
    // so month 13 becomes January and the year is 2000.
    if (julian > 2299160) {
        long jalpha = static_cast<long>((static_cast<double>(julian - 1867216) - 0.25) / 36524.25);
        ja = julian + 1 + jalpha - static_cast<long>(0.25 * jalpha);
    } else if (julian < 0) {
        // Negative day numbers are lifted by whole blocks of 36525 days so the arithmetic below
        // stays positive; the year is then lowered by 100 for each block.
        ja = julian + 36525 * (1 - julian / 36525);
    } else {
        ja = julian;
    }
    long jb = ja + 1524;
    long jc = static_cast<long>(6680.0 + (static_cast<double>(jb - 2439870) - 122.1) / 365.25);
    long jd = static_cast<long>(365 * jc + (0.25 * jc));
    long je = static_cast<long>((jb - jd) / 30.6001);
    long d = jb - jd - static_cast<long>(30.6001 * je);
    long m = je - 1;
    if (m > 12)
        m -= 12;
    long y = jc - 4715;
    if (m > 2)
        --y;
    if (julian < 0)
        y -= 100 * (1 - julian / 36525);
    *year = static_cast<int16_t>(y);
    *month = static_cast<int16_t>(m);
    *day = static_cast<int16_t>(d);
}

// Returns a bit set so every bad field is reported at once. When the month is out of range, the
// day is only checked against 1 to 31.
static int16_t dateErrors(int year, int month, int day)
{
    int16_t err = 0;
    if (year < 1 || year > 9999)
        err |= TIMECNV_ERR_YEAR;
    if (month < 1 || month > 12)
        err |= TIMECNV_ERR_MONTH;
    if (day < 1 || day > 31 || (month >= 1 && month <= 12 && day > kMaxDaysPerMonth[month]))
        err |= TIMECNV_ERR_DAY;
    return err;
}

int32_t TIMECNV_date_to_julian_day(int year, int month, int day, int16_t* errors)
{
    int16_t err = dateErrors(year, month, day);
    if (errors != nullptr)
        *errors = err;
    // Any error bit yields day 0; the caller tells that apart from a real result only through
    // errors.
    return err ? 0 : date_to_julian_day(year, month, day);
}

void julian_day_to_elements(int32_t julianDay, int16_t* year, int16_t* month, int16_t* day)
{
    // Outside this range the outputs are left as they were, so callers should pre-set them.
    if (julianDay >= 1721120 && julianDay <= 13664548)
        julian_day_to_date(julianDay, year, month, day);
}

int32_t jts_to_julian_day(int64_t jts)
{
    // The first valid instant itself takes the half-day shift too, so that it
    // reads as midnight and not as noon of the day before.
    if (jts >= TIMECNV_JTS_MIN)
        return static_cast<int32_t>((jts + TIMECNV_MICROS_HALF_DAY) / TIMECNV_MICROS_PER_DAY);
    // Below the valid range no half-day shift is applied.
    return static_cast<int32_t>(jts / TIMECNV_MICROS_PER_DAY);
}

// Negative input is treated as midnight. Example: 45296789012 microseconds splits into 12 h, 34
// min, 56 s, 789 ms and 12 µs.
void split_day_micros(int64_t micros, int16_t* hour, int16_t* minute, int16_t* second, int16_t* millisecond,
                      int16_t* microsecond)
{
    if (micros < 0)
        micros = 0;
    *hour = static_cast<int16_t>(micros / 3600000000LL);
    micros %= 3600000000LL;
    *minute = static_cast<int16_t>(micros / 60000000LL);
    micros %= 60000000LL;
    *second = static_cast<int16_t>(micros / 1000000LL);
    micros %= 1000000LL;
    *millisecond = static_cast<int16_t>(micros / 1000);
    *microsecond = static_cast<int16_t>(micros % 1000);
}

int32_t jts_to_time_of_day(int64_t jts, int16_t* hour, int16_t* minute, int16_t* second, int16_t* millisecond,
                           int16_t* microsecond)
{
    // day * TIMECNV_MICROS_PER_DAY - TIMECNV_MICROS_HALF_DAY is midnight of the day in jts units,
    // the same base TIMECNV_elements_to_jts builds on, so the two functions are inverses.
    int32_t day = jts_to_julian_day(jts);
    int64_t micros;
    if (jts >= TIMECNV_JTS_MIN)
        micros = jts - (static_cast<int64_t>(day) * TIMECNV_MICROS_PER_DAY - TIMECNV_MICROS_HALF_DAY);
    else
        micros = jts - static_cast<int64_t>(day) * TIMECNV_MICROS_PER_DAY;
    split_day_micros(micros, hour, minute, second, millisecond, microsecond);
    return day;
}

void day_count_to_date(int32_t dayNumber, time_elements* te)
{
    // An offset of zero maps to 1601-01-01, and anything lower is clamped to it. Years are then
    // peeled off one at a time with the Gregorian rule, so the loop's cost grows with the year.
    int32_t n = dayNumber - 2305814;
    int year = 1601;
    if (n < 0)
        n = 0;
    for (;;) {
        int len = is_leap_year(year) ? 366 : 365;
        if (n < len)
            break;
        n -= len;
        ++year;
    }
    int month = 1;
    for (;; ++month) {
        int len = kDaysPerMonth[month] + (month == 2 && is_leap_year(year) ? 1 : 0);
        // After the year loop n is below 366, so the stop at December only guards the last month.
        if (n < len || month == 12)
            break;
        n -= len;
    }
    te->year = static_cast<int16_t>(year);
    te->month = static_cast<int16_t>(month);
    te->day = static_cast<int16_t>(n + 1);
}

int64_t TIMECNV_elements_to_jts(const time_elements* te, int16_t* errors)
{
    // All fields are checked before returning, so errors holds every bad field, not just the first
    // one.
    int16_t err = dateErrors(te->year, te->month, te->day);
    if (te->hour < 0 || te->hour > 23)
        err |= TIMECNV_ERR_HOUR;
    if (te->minute < 0 || te->minute > 59)
        err |= TIMECNV_ERR_MINUTE;
    if (te->second < 0 || te->second > 59)
        err |= TIMECNV_ERR_SECOND;
    if (te->millisecond < 0 || te->millisecond > 999)
        err |= TIMECNV_ERR_MILLI;
    if (te->microsecond < 0 || te->microsecond > 999)
        err |= TIMECNV_ERR_MICRO;
    if (errors != nullptr)
        *errors = err;
    if (err)
        return 0;
    int64_t day = date_to_julian_day(te->year, te->month, te->day);
    // The int16_t fields are multiplied by 64-bit constants, so the sum is done in 64 bits.
    return day * TIMECNV_MICROS_PER_DAY - TIMECNV_MICROS_HALF_DAY + te->hour * 3600000000LL + te->minute * 60000000LL +
           te->second * 1000000LL + te->millisecond * 1000LL + te->microsecond;
}

int64_t TIMECNV_elements_to_jts_lenient(time_elements* te)
{
    // Years before 1900 return 0. Negative time fields are then zeroed in the caller's struct
    // itself, and any date error also yields 0.
    if (te->year < 1900)
        return 0;
    int16_t* fields[] = {&te->hour, &te->minute, &te->second, &te->millisecond, &te->microsecond};
    for (int16_t* f : fields)
        if (*f < 0)
            *f = 0;
    int16_t err;
    return TIMECNV_elements_to_jts(te, &err);
}

int32_t TIMECNV_jts_to_elements(int64_t jts, time_elements* te)
{
    // An invalid jts returns 0 and leaves te untouched.
    if (!TIMECNV_jts_is_valid(jts))
        return 0;
    int32_t day = jts_to_julian_day(jts);
    julian_day_to_elements(day, &te->year, &te->month, &te->day);
    jts_to_time_of_day(jts, &te->hour, &te->minute, &te->second, &te->millisecond, &te->microsecond);
    return day;
}

void jts_to_tm_ext(int64_t jts, time_elements* te, int16_t local)
{
    int64_t t = jts;
    // With local set, the current offset is applied whatever date jts holds.
    if (local != 0)
        t += local_offset_now();
    if (!TIMECNV_jts_is_valid(t))
        qvRaiseMessage1158(QV_SOURCE_CONTEXT(kComponent, kVersion, "jts_to_tm_ext"), jts, QV_MSG_POST);
    // Always applies the half-day shift and calls julian_day_to_date without the range guard of
    // julian_day_to_elements.
    int64_t day = (t + TIMECNV_MICROS_HALF_DAY) / TIMECNV_MICROS_PER_DAY;
    julian_day_to_date(static_cast<int32_t>(day), &te->year, &te->month, &te->day);
    int64_t micros = t - (day * TIMECNV_MICROS_PER_DAY - TIMECNV_MICROS_HALF_DAY);
    split_day_micros(micros, &te->hour, &te->minute, &te->second, &te->millisecond, &te->microsecond);
}

// Offset of local time at a date and time, negative east of Greenwich.
static int64_t local_offset_at(const time_elements* te)
{
    // Before 1966 t stays 0 and dst stays 0, so the offset is the one at the start of 1970; years
    // 1966 to 1969 keep their month and day but are moved to 1970.
    time_t t = 0;
    struct tm f;
    std::memset(&f, 0, sizeof(f));
    int dst = 0;
    if (te->year >= 1966) {
        f.tm_year = (te->year >= 1970 ? te->year : 1970) - 1900;
        f.tm_mon = te->month - 1;
        f.tm_mday = te->day;
        f.tm_hour = te->hour;
        f.tm_min = te->minute;
        f.tm_sec = te->second;
        // tm_isdst -1 lets mktime decide daylight saving for the given date, and the same flag is
        // used for the second mktime so both readings agree.
        f.tm_isdst = -1;
        dst = -1;
        t = std::mktime(&f);
    }
    struct tm g;
    gmtime_r(&t, &g);
    g.tm_isdst = dst;
    time_t t2 = std::mktime(&g);
    // At UTC+1 this is (t - 3600) - t, giving -3600000000.
    return (static_cast<int64_t>(t2) - static_cast<int64_t>(t)) * TIMECNV_MICROS_PER_SECOND;
}

int64_t TIMECNV_convert_jts(int64_t jts, int16_t direction)
{
    time_elements te;
    TIMECNV_init_elements(&te);
    TIMECNV_jts_to_elements(jts, &te);
    int64_t offset = local_offset_at(&te);
    // Because the offset is negative east, directions 0 and 1 move UTC to local (UTC+1 adds an
    // hour) and directions 2 and 3 move local to UTC. Any other direction returns jts unchanged.
    if (direction == 0 || direction == 1)
        return jts - offset;
    if (direction == 2 || direction == 3)
        return jts + offset;
    return jts;
}

int64_t TIMECNV_local_elements_to_jts(const time_elements* in)
{
    // A year of -1 means no value and yields 0. The struct is copied, so the caller's negative
    // fields are left unchanged.
    if (in->year == -1)
        return 0;
    time_elements te = *in;
    int16_t* fields[] = {&te.hour, &te.minute, &te.second, &te.millisecond, &te.microsecond};
    for (int16_t* f : fields)
        if (*f < 0)
            *f = 0;
    // Before 1970 the fields are first read as UTC and then shifted to UTC by TIMECNV_convert_jts
    // direction 2.
    if (te.year < 1970) {
        int16_t err;
        int64_t jts = TIMECNV_elements_to_jts(&te, &err);
        if (err)
            return 0;
        return TIMECNV_convert_jts(jts, 2);
    }
    struct tm f;
    std::memset(&f, 0, sizeof(f));
    f.tm_year = te.year - 1900;
    f.tm_mon = te.month - 1;
    f.tm_mday = te.day;
    f.tm_hour = te.hour;
    f.tm_min = te.minute;
    f.tm_sec = te.second;
    f.tm_isdst = -1;
    // mktime works to the second and decides daylight saving, so milliseconds and microseconds are
    // added back afterwards.
    time_t t = std::mktime(&f);
    return TIMECNV_ctime_to_jts(static_cast<int64_t>(t)) + te.millisecond * 1000LL + te.microsecond;
}

// The date and time fields of a broken-down time, down to the second.
static void setFromTm(const struct tm& f, time_elements* te)
{
    // tm_year counts from 1900 and tm_mon from 0.
    te->year = static_cast<int16_t>(f.tm_year + 1900);
    te->month = static_cast<int16_t>(f.tm_mon + 1);
    te->day = static_cast<int16_t>(f.tm_mday);
    te->hour = static_cast<int16_t>(f.tm_hour);
    te->minute = static_cast<int16_t>(f.tm_min);
    te->second = static_cast<int16_t>(f.tm_sec);
}

void TIMECNV_jts_to_local_elements(int64_t jts, time_elements* te)
{
    int64_t secs = (jts - TIMECNV_JTS_1970) / TIMECNV_MICROS_PER_SECOND;
    // Instants before 1970 use jts_to_tm_ext with the current offset, because they have no seconds
    // count at or after 1970 to pass to qvLocalTime.
    if (jts - TIMECNV_JTS_1970 < 0) {
        jts_to_tm_ext(jts, te, 1);
        return;
    }
    struct tm f;
    qvLocalTime(secs, &f);
    setFromTm(f, te);
    // The sub-second part is taken from jts modulo one second.
    int64_t rest = jts % TIMECNV_MICROS_PER_SECOND;
    te->millisecond = static_cast<int16_t>(rest / 1000);
    te->microsecond = static_cast<int16_t>(rest % 1000);
}

void TIMECNV_current_local_elements(time_elements* te)
{
    struct tm f;
    qvLocalTime(static_cast<int64_t>(std::time(nullptr)), &f);
    setFromTm(f, te);
    // Only whole seconds are available here; TIMECNV_current_elements goes through
    // TIMECNV_current_jts and so keeps microseconds.
    te->millisecond = 0;
    te->microsecond = 0;
}

void TIMECNV_current_elements(time_elements* te)
{
    TIMECNV_jts_to_local_elements(TIMECNV_current_jts(), te);
}

int TIMECNV_day_of_week(const time_elements* te)
{
    struct tm f;
    std::memset(&f, 0, sizeof(f));
    f.tm_year = te->year - 1900;
    f.tm_mon = te->month - 1;
    f.tm_mday = te->day;
    f.tm_isdst = -1;
    // mktime fills tm_wday for the date at midnight; 0 is Sunday. Its return value is not used.
    std::mktime(&f);
    return f.tm_wday;
}

void TIMECNV_init_elements(time_elements* te)
{
    // Zeroing first leaves every time field at 0, so the result is 1970-01-01 00:00:00.000000.
    std::memset(te, 0, sizeof(*te));
    te->year = 1970;
    te->month = 1;
    te->day = 1;
}

int TIMECNV_compare_elements(const time_elements* a, const time_elements* b)
{
    const int16_t fa[] = {a->year, a->month, a->day, a->hour, a->minute, a->second, a->millisecond, a->microsecond};
    const int16_t fb[] = {b->year, b->month, b->day, b->hour, b->minute, b->second, b->millisecond, b->microsecond};
    for (int i = 0; i < 8; ++i) {
        // The order is the reverse of strcmp: 1 means a is earlier and -1 means a is later. Fields
        // are compared as stored, without normalizing them.
        if (fa[i] < fb[i])
            return 1;
        if (fa[i] > fb[i])
            return -1;
    }
    return 0;
}

int is_valid_date(const time_elements* te)
{
    if (te->month < 1 || te->month > 12)
        return 0;
    // February 29 passes only in leap years: 2024-02-29 gives 1, 2023-02-29 gives 0.
    int days = kDaysPerMonth[te->month] + (te->month == 2 && is_leap_year(te->year) ? 1 : 0);
    return te->day <= days ? 1 : 0;
}

int is_valid_time(const time_elements* te)
{
    // Milliseconds and microseconds are not checked, and a second of 60 is rejected.
    return te->hour >= 0 && te->hour <= 23 && te->minute >= 0 && te->minute <= 59 && te->second >= 0 && te->second <= 59
               ? 1
               : 0;
}

int TIMECNV_centis1974_to_elements(int64_t centis, time_elements* te)
{
    // A day has 8640000 hundredths. Example: a remainder of 4523456 gives 12 h, 33 min, 54 s and
    // 560 ms.
    int64_t days = centis / 8640000;
    int64_t r = centis % 8640000;
    day_count_to_date(static_cast<int32_t>(days + 2442413), te);
    te->hour = static_cast<int16_t>(r / 360000);
    te->minute = static_cast<int16_t>((r % 360000) / 6000);
    te->second = static_cast<int16_t>((r % 6000) / 100);
    te->millisecond = static_cast<int16_t>((r % 100) * 10);
    te->microsecond = 0;
    // Always reports success; the empty-input case is handled by the caller.
    return 1;
}

int TIMECNV_timestamp48_to_elements(const unsigned char* bytes, time_elements* te)
{
    bool empty = true;
    uint64_t count = 0;
    // The six bytes form a big-endian number, so 00 00 00 00 01 00 is 256 hundredths, which is
    // 00:00:02.560.
    for (int i = 0; i < 6; ++i) {
        if (bytes[i] != 0 && bytes[i] != ' ')
            empty = false;
        count = (count << 8) | bytes[i];
    }
    // A field of only NUL or space bytes counts as empty, returns 0 and leaves te untouched.
    if (empty)
        return 0;
    return TIMECNV_centis1974_to_elements(static_cast<int64_t>(count), te);
}

int64_t TIMECNV_packed_seconds_to_jts(uint32_t s)
{
    struct tm f;
    std::memset(&f, 0, sizeof(f));
    // The value is split with fixed 31-day months (2678400 seconds) and 12-month years (32140800
    // seconds) counted from 1988, and mktime then reads the fields as local time.
    f.tm_sec = static_cast<int>(s % 60);
    f.tm_min = static_cast<int>((s / 60) % 60);
    f.tm_hour = static_cast<int>((s / 3600) % 24);
    f.tm_mday = static_cast<int>((s / 86400) % 31 + 1);
    f.tm_mon = static_cast<int>((s / 2678400) % 12);
    f.tm_year = static_cast<int>(1988 + s / 32140800) - 1900;
    f.tm_isdst = -1;
    return TIMECNV_ctime_to_jts(static_cast<int64_t>(std::mktime(&f)));
}

// ---------------------------------------------------------------------------
// Text forms

static char* formatElements(const time_elements* te, const char* format, char* out, size_t length)
{
    // The buffer is larger than any nominal length, so snprintf never truncates before the cut
    // below.
    char buf[96];
    std::snprintf(buf, sizeof(buf), format, te->year, te->month, te->day, te->hour, te->minute, te->second,
                  te->millisecond, te->microsecond);
    // Out-of-range fields never make the text longer than its nominal length.
    buf[length] = '\0';
    // Copies up to and including the terminator, so out needs length + 1 bytes.
    std::memcpy(out, buf, std::strlen(buf) + 1);
    return out;
}

// The local time of a timestamp in one of the text forms.
static char* formatLocal(int64_t jts, const char* format, char* out, size_t length)
{
    time_elements te;
    TIMECNV_jts_to_local_elements(jts, &te);
    return formatElements(&te, format, out, length);
}

static const char kTextForm[] = "%04hd-%02hd-%02hd %02hd:%02hd:%02hd.%03hd%03hd";
static const char kColonForm[] = "%04hd-%02hd-%02hd:%02hd:%02hd:%02hd.%03hd%03hd";

char* TIMECNV_jts_to_text(int64_t jts, char* out)
{
    // Gives 26 characters such as 2024-03-05 12:34:56.789012, so out needs 27 bytes.
    return formatLocal(jts, kTextForm, out, 26);
}

char* TIMECNV_jts_to_dashed_text(int64_t jts, char* out)
{
    // Same fields as the plain text form, with dots in the time: 2024-03-05-12.34.56.789012.
    return formatLocal(jts, "%04hd-%02hd-%02hd-%02hd.%02hd.%02hd.%03hd%03hd", out, 26);
}

char* TIMECNV_jts_to_colon_text(int64_t jts, char* out)
{
    return formatLocal(jts, kColonForm, out, 26);
}

char* TIMECNV_jts_to_colon_text_seconds(int64_t jts, char* out)
{
    // Cutting at 19 keeps 2024-03-05:12:34:56 and drops the fraction.
    return formatLocal(jts, kColonForm, out, 19);
}

char* TIMECNV_jts_to_text_gmt(int64_t jts, char* out)
{
    time_elements te;
    // Zeroing matters: for an invalid jts TIMECNV_jts_to_elements writes nothing, and the text
    // becomes 0000-00-00 00:00:00.000000.
    std::memset(&te, 0, sizeof(te));
    TIMECNV_jts_to_elements(jts, &te);
    return formatElements(&te, kTextForm, out, 26);
}

char* TIMECNV_elements_to_text_ms(const time_elements* in, char* out)
{
    time_elements te = *in;
    te.microsecond = 0;
    // %4hd pads the year with spaces rather than zeros, and the zeroed microseconds make the last
    // three digits 000.
    return formatElements(&te, "%4hd-%02hd-%02hd %02hd:%02hd:%02hd.%03hd%03hd", out, 26);
}

static int textToJts(const char* text, const char* format, int64_t* jts)
{
    time_elements te;
    std::memset(&te, 0, sizeof(te));
    // %19s reads at most 19 characters, so the fraction always fits in these 20 bytes.
    char fraction[20] = "";
    int consumed = 0;
    int n =
        std::sscanf(text, format, &te.year, &te.month, &te.day, &te.hour, &te.minute, &te.second, fraction, &consumed);
    char digits[7] = "000000";
    size_t fl = std::strlen(fraction);
    // Only the first six fraction characters count, padded on the right with zeros, so .789
    // becomes 789000 microseconds; non-digits count as 0.
    std::memcpy(digits, fraction, fl < 6 ? fl : 6);
    long micros = 0;
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0);
    if (jts != nullptr)
        *jts = TIMECNV_local_elements_to_jts(&te) + micros;
    // Returns the number of fields sscanf matched; %n does not add to it.
    return n;
}

int TIMECNV_text_to_jts(const char* text, int64_t* jts)
{
    return textToJts(text, "%hd-%hd-%hd %hd:%hd:%hd.%19s%n", jts);
}

int TIMECNV_dashed_text_to_jts(const char* text, int64_t* jts)
{
    return textToJts(text, "%hd-%hd-%hd-%hd.%hd.%hd.%19s%n", jts);
}

int TIMECNV_text_to_ctime(const char* text, int64_t* ctime)
{
    int64_t jts = 0;
    int n = TIMECNV_text_to_jts(text, &jts);
    // Before 1970 the seconds clamp to 0, while the return value still reports how much text was
    // matched.
    TIMECNV_jts_to_ctime_ext(jts, ctime);
    return n;
}

char* TIMECNV_ctime_to_text(int64_t ctime, char* out)
{
    struct tm f;
    if (qvLocalTime(ctime, &f) == nullptr)
        out[0] = '\0';
    else
        std::strftime(out, 30, "%Y-%m-%d %H:%M:%S", &f);
    return out;
}

int TIMECNV_month_start_text(char* out, size_t size)
{
    struct tm f;
    qvLocalTime(static_cast<int64_t>(std::time(nullptr)), &f);
    f.tm_mday = 1;
    f.tm_hour = f.tm_min = f.tm_sec = 0;
    // The nine fraction digits are literal zeros. strftime returns 0 when size is too small, and
    // the output is then emptied.
    size_t n = std::strftime(out, size, "%Y-%m-%d:%H:%M:%S.000000000", &f);
    if (n == 0 && size > 0)
        out[0] = '\0';
    return static_cast<int>(n);
}

char* TIMECNV_seconds_to_hms(int32_t seconds, char* out)
{
    long s = seconds;
    // Hours do not wrap at 24: 90061 seconds gives 25:01:01.
    std::snprintf(out, 32, "%02ld:%02ld:%02ld", s / 3600, (s % 3600) / 60, s % 60);
    return out;
}

int32_t TIMECNV_hms_to_seconds(const char* text)
{
    short h = 0, m = 0, s = 0;
    // Each field takes at most two digits, and fields not matched stay 0, so 7:05 gives 25500.
    std::sscanf(text, "%2hd:%2hd:%2hd", &h, &m, &s);
    return h * 3600 + m * 60 + s;
}

char* TIMECNV_u64_to_text(uint64_t value, char* out)
{
    // The value is printed in base 10^9 groups; the leading group is unpadded and later groups are
    // zero-padded to nine digits, so 12345678901 becomes 12 then 345678901.
    const uint64_t giga = 1000000000ULL, exa = giga * giga;
    char* p = out;
    bool lead = false;
    if (value >= exa) {
        p += std::sprintf(p, "%" PRIu64, value / exa);
        value %= exa;
        lead = true;
    }
    if (lead || value >= giga) {
        p += std::sprintf(p, lead ? "%09" PRIu64 : "%" PRIu64, value / giga);
        value %= giga;
        lead = true;
    }
    std::sprintf(p, lead ? "%09" PRIu64 : "%" PRIu64, value);
    return out;
}

// ---------------------------------------------------------------------------
// Datetime column texts

const char TIMECNV_DEFAULT_DATETIME[] = "1900-01-01:00:00:00.000000000 +00:00";
// Length of TIMECNV_DEFAULT_DATETIME without its terminator.
static const int kDefaultLength = 36;

int TIMECNV_qualifier_offset(int16_t field)
{
    // Start of each field in the default text: 0 year, 5 month, 8 day, 11 hour, 14 minute, 17
    // second, 20 fraction, 30 zone sign, 34 zone minutes. Any other field maps to 0.
    static const int offsets[] = {0, 5, 8, 11, 14, 17, 20, 30, 34};
    return field >= 0 && field <= 8 ? offsets[field] : 0;
}

bool TIMECNV_match_digit_pattern(const char* pattern, int start, const char* data, int length)
{
    int plen = static_cast<int>(std::strlen(pattern));
    if (start < 0 || length < 0 || start + length > plen)
        return false;
    for (int i = 0; i < length; ++i) {
        // Only the class of each character is compared, digit or not, so 2024-03-05 matches the
        // pattern at start 0 with length 10.
        bool p = pattern[start + i] >= '0' && pattern[start + i] <= '9';
        bool d = data[i] >= '0' && data[i] <= '9';
        if (p != d)
            return false;
    }
    return true;
}

int TIMECNV_recognize_datetime(col_def* column, const char* text, int length)
{
    struct Form {
        int length;
        int16_t first, last;
    };
    // Each length appears once and names the first and last field the text covers: 7 is year to
    // month, 29 is year to a nine-digit fraction, and 5, 8 and 18 start at the hour.
    static const Form forms[] = {
        {7, 0, 1},  {10, 0, 2}, {13, 0, 3}, {16, 0, 4}, {19, 0, 5}, {23, 0, 6},
        {29, 0, 6}, {33, 0, 7}, {36, 0, 8}, {5, 3, 4},  {8, 3, 5},  {18, 3, 6},
    };
    for (const Form& f : forms) {
        if (f.length != length)
            continue;
        int start = TIMECNV_qualifier_offset(f.first);
        // The first entry whose length matches decides the result; a class mismatch fails at once
        // without trying other entries.
        if (!TIMECNV_match_digit_pattern(TIMECNV_DEFAULT_DATETIME, start, text, length))
            return -1;
        column->most_sig_dt = f.first;
        column->least_sig_dt = f.last;
        return 0;
    }
    return -1;
}

int TIMECNV_convert_to_db_timestamp(const char* source, const col_def* sourceColumn, int sourceLength,
                                    const col_def* targetColumn, int check, char* output)
{
    if (TDEBUG_on(TDEBUG_SYS | TDEBUG_DTL)) {
        TDEBUG_traceString(__FILE__, __LINE__, "In time conversion");
        TDEBUG_traceNumber(__FILE__, __LINE__, "Source len in", sourceLength);
    }
    // Kept as a terminated copy only so the messages can show the source text.
    std::string value(source, sourceLength > 0 ? static_cast<size_t>(sourceLength) : 0);
    if (check) {
        // Hour-first sources need colons at positions 2 and 5; year-first sources need dashes at 4
        // and 7, though an empty year-first source passes.
        if (sourceColumn->most_sig_dt == 3 && (sourceLength < 6 || source[2] != ':' || source[5] != ':')) {
            qvRaiseMessage1149(QV_SOURCE_CONTEXT(kComponent, kVersion, "TIMECNV_convert_to_db_timestamp"),
                               value.c_str(), QV_MSG_POST);
            return -3;
        }
        if (sourceColumn->most_sig_dt == 0 && sourceLength > 0 &&
            (sourceLength < 8 || source[4] != '-' || source[7] != '-')) {
            qvRaiseMessage1150(QV_SOURCE_CONTEXT(kComponent, kVersion, "TIMECNV_convert_to_db_timestamp"),
                               value.c_str(), QV_MSG_POST);
            return -3;
        }
    }
    char text[kDefaultLength + 1];
    // Copies the 36 characters plus the terminator.
    std::memcpy(text, TIMECNV_DEFAULT_DATETIME, sizeof(text));
    if (TDEBUG_on(TDEBUG_DTL))
        TDEBUG_traceData(__FILE__, __LINE__, "Default date string", 1, text, kDefaultLength);
    // The source lies over the default text from its first field; what does
    // not fit the default text is left out.
    int sourceOffset = TIMECNV_qualifier_offset(sourceColumn->most_sig_dt);
    int n = sourceLength;
    if (n > kDefaultLength - sourceOffset)
        n = kDefaultLength - sourceOffset;
    if (n > 0)
        std::memcpy(text + sourceOffset, source, static_cast<size_t>(n));
    int targetOffset = TIMECNV_qualifier_offset(targetColumn->most_sig_dt);
    if (targetColumn->most_sig_dt == 0 && targetColumn->bin_len > 10)
        text[10] = ' ';
    int targetLength = static_cast<int>(targetColumn->bin_len);
    if (targetLength > kDefaultLength - targetOffset)
        targetLength = kDefaultLength - targetOffset;
    if (TDEBUG_on(TDEBUG_DTL)) {
        TDEBUG_traceData(__FILE__, __LINE__, "Default date string updated by src", 1, text, kDefaultLength);
        TDEBUG_traceNumber(__FILE__, __LINE__, "Source offset", sourceOffset);
        TDEBUG_traceNumber(__FILE__, __LINE__, "Targ offset", targetOffset);
        TDEBUG_traceNumber(__FILE__, __LINE__, "Targ len", targetLength);
    }
    // With the hour-first source above and a year-first target of bin_len 19, this writes
    // 1900-01-01 12:30:00; output needs targetLength + 1 bytes.
    std::memcpy(output, text + targetOffset, static_cast<size_t>(targetLength));
    output[targetLength] = '\0';
    if (TDEBUG_on(TDEBUG_DTL))
        TDEBUG_traceData(__FILE__, __LINE__, "Targ ptr", 1, output, targetLength);
    return 1;
}

// ---------------------------------------------------------------------------
// Messages raised by this file

static CMessage* qvRaiseMessage1158(CSourceContext* source, int64_t jts, int mode)
{
    // The jts is passed to qvRaiseMessage as the message argument; callers ignore the returned
    // message.
    return qvRaiseMessage(source, 1158, mode, jts);
}

static CMessage* qvRaiseMessage1149(CSourceContext* source, const char* value, int mode)
{
    // The source text is passed along as the message argument.
    return qvRaiseMessage(source, 1149, mode, value);
}

static CMessage* qvRaiseMessage1150(CSourceContext* source, const char* value, int mode)
{
    // The source text is passed along as the message argument.
    return qvRaiseMessage(source, 1150, mode, value);
}
