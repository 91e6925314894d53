// Julian timestamps: signed 64-bit microseconds since Julian date 0 (noon,
// 1 January 4713 BC), with conversions to and from calendar fields, Unix time,
// file times, NonStop centisecond timestamps and text forms.
#ifndef QVLIB_QVSTD_TIMECNV_H
#define QVLIB_QVSTD_TIMECNV_H

#include <cstddef>
#include <cstdint>

#include "qvlib/qvstd/timeutl.h"

struct time_elements {
    int16_t year;
    int16_t month; // 1-12
    int16_t day; // 1-31
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t millisecond; // 0-999
    int16_t microsecond; // 0-999
};

// Units and epochs.
const int64_t TIMECNV_MICROS_PER_SECOND = 1000000LL;
const int64_t TIMECNV_MICROS_PER_DAY = 86400000000LL;
const int64_t TIMECNV_MICROS_HALF_DAY = 43200000000LL;
const int64_t TIMECNV_JTS_MIN = 148731163200000000LL; // 0001-01-01 00:00
const int64_t TIMECNV_JTS_END = 464269060800000000LL; // 10000-01-01 00:00 (excluded)
const int64_t TIMECNV_JTS_1601 = 199222286400000000LL;
const int64_t TIMECNV_JTS_1970 = 210866760000000000LL;
const int64_t TIMECNV_JTS_1974 = 211024440000000000LL; // 1974-12-31 00:00
const int64_t TIMECNV_JTS_1980 = 211182292800000000LL;

// Error flags of the validating conversions.
enum {
    TIMECNV_ERR_YEAR = 0x8000,
    TIMECNV_ERR_MONTH = 0x4000,
    TIMECNV_ERR_DAY = 0x2000,
    TIMECNV_ERR_HOUR = 0x1000,
    TIMECNV_ERR_MINUTE = 0x0800,
    TIMECNV_ERR_SECOND = 0x0400,
    TIMECNV_ERR_MILLI = 0x0200,
    TIMECNV_ERR_MICRO = 0x0100
};

int64_t TIMECNV_current_jts();
int TIMECNV_jts_is_valid(int64_t jts);
int64_t local_offset_now();
int is_leap_year(int year);

int64_t TIMECNV_filetime_to_jts(const void* filetime);
void TIMECNV_jts_to_filetime(int64_t jts, void* filetime);
int64_t TIMECNV_ctime_to_jts(int64_t ctime);
int64_t TIMECNV_jts_to_ctime(int64_t jts);
int64_t TIMECNV_jts_to_ctime_ext(int64_t jts, int64_t* out);
void TIMECNV_jts_to_timeval(int64_t jts, qvTimeval* out);
int64_t TIMECNV_micros1980_to_jts(int64_t micros);
int64_t TIMECNV_jts_to_micros1980(int64_t jts);
int64_t TIMECNV_jts_to_centis1974(int64_t jts);

int32_t date_to_julian_day(int year, int month, int day);
void julian_day_to_date(int32_t julianDay, int16_t* year, int16_t* month, int16_t* day);
int32_t TIMECNV_date_to_julian_day(int year, int month, int day, int16_t* errors);
void julian_day_to_elements(int32_t julianDay, int16_t* year, int16_t* month, int16_t* day);
int32_t jts_to_julian_day(int64_t jts);
int32_t jts_to_time_of_day(int64_t jts, int16_t* hour, int16_t* minute, int16_t* second, int16_t* millisecond,
                           int16_t* microsecond);
void split_day_micros(int64_t micros, int16_t* hour, int16_t* minute, int16_t* second, int16_t* millisecond,
                      int16_t* microsecond);
void day_count_to_date(int32_t dayNumber, time_elements* te);
int64_t TIMECNV_elements_to_jts(const time_elements* te, int16_t* errors);
int64_t TIMECNV_elements_to_jts_lenient(time_elements* te);
int32_t TIMECNV_jts_to_elements(int64_t jts, time_elements* te);
void jts_to_tm_ext(int64_t jts, time_elements* te, int16_t local);
int64_t TIMECNV_convert_jts(int64_t jts, int16_t direction);
int64_t TIMECNV_local_elements_to_jts(const time_elements* te);
void TIMECNV_jts_to_local_elements(int64_t jts, time_elements* te);
void TIMECNV_current_local_elements(time_elements* te);
void TIMECNV_current_elements(time_elements* te);
int TIMECNV_day_of_week(const time_elements* te);
void TIMECNV_init_elements(time_elements* te);
int TIMECNV_compare_elements(const time_elements* a, const time_elements* b);
int is_valid_date(const time_elements* te);
int is_valid_time(const time_elements* te);
int TIMECNV_centis1974_to_elements(int64_t centis, time_elements* te);
int TIMECNV_timestamp48_to_elements(const unsigned char* bytes, time_elements* te);
int64_t TIMECNV_packed_seconds_to_jts(uint32_t count);

// Text forms; the caller's buffer holds the text and its terminator.
char* TIMECNV_jts_to_text(int64_t jts, char* out); // 26 characters
char* TIMECNV_jts_to_dashed_text(int64_t jts, char* out);
char* TIMECNV_jts_to_colon_text(int64_t jts, char* out);
char* TIMECNV_jts_to_colon_text_seconds(int64_t jts, char* out);
char* TIMECNV_jts_to_text_gmt(int64_t jts, char* out);
char* TIMECNV_elements_to_text_ms(const time_elements* te, char* out);
int TIMECNV_text_to_jts(const char* text, int64_t* jts);
int TIMECNV_dashed_text_to_jts(const char* text, int64_t* jts);
int TIMECNV_text_to_ctime(const char* text, int64_t* ctime);
char* TIMECNV_ctime_to_text(int64_t ctime, char* out); // 30 characters
int TIMECNV_month_start_text(char* out, size_t size);
char* TIMECNV_seconds_to_hms(int32_t seconds, char* out);
int32_t TIMECNV_hms_to_seconds(const char* text);
char* TIMECNV_u64_to_text(uint64_t value, char* out);

// Datetime column texts. Qualifier fields: 0 year, 1 month, 2 day, 3 hour,
// 4 minute, 5 second, 6 fraction, 7 time-zone hour, 8 time-zone minute.
struct col_def;
extern const char TIMECNV_DEFAULT_DATETIME[]; // "1900-01-01:00:00:00.000000000 +00:00"
int TIMECNV_qualifier_offset(int16_t field);
bool TIMECNV_match_digit_pattern(const char* pattern, int start, const char* data, int length);
int TIMECNV_recognize_datetime(col_def* column, const char* text, int length);
int TIMECNV_convert_to_db_timestamp(const char* source, const col_def* sourceColumn, int sourceLength,
                                    const col_def* targetColumn, int check, char* output);

// ---- Date, time and interval text ----
// Time zone codes.
enum { TIMECNV_ZONE_GMT = 0, TIMECNV_ZONE_LOC = 1, TIMECNV_ZONE_SOURCE = 2 };

// Interval parts: a sign and slots (9 characters and a terminator) for year,
// month, day, hour, minute, second and fraction.
struct db_intv {
    char sign;
    char slots[7][10];
};

// The fields TIMECNV_add_hours_minutes works on (month 1-12).
struct TIMECNV_clock_fields {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t day;
    int32_t month;
    int32_t year;
};

// The second blank-separated word of text is the zone (GMT, LOC, SOURCE);
// none raises 197, another word 380, and the zone is then left unchanged.
// text is changed. Reentrant.
void get_time_zone(char* text, int16_t* zone);

// Reads "date time.fraction ZONE" forms (see the implementation); returns the
// fields read (2 to 7) when they form a valid date and/or time, else 0. text
// is changed. Reentrant.
int TIMECNV_parse_datetime(char* text, time_elements* te, int32_t* consumed, int16_t* zone);

int TIMECNV_month_number(const char* word);

// "Mon d yyyy h:mm:ss:mmmAM" into "yyyy-mm-dd hh:mm:ss.mmm000000" (29
// characters, out may be null) and te (may be null). 1 read, 0 not this form.
int TIMECNV_parse_mdy_text(char* out, time_elements* te, const char* text, int32_t* length);

int TIMECNV_set_separators(char* text, int16_t length, int16_t firstField);
void TIMECNV_convert_datetime_column(const char* source, char* output, const col_def* sourceColumn,
                                     const col_def* targetColumn);
// A two-digit year is taken as 19yy.
int TIMECNV_compact_to_datetime_text(char* output, const char* digits, int16_t length);

// "5 MINUTES" and the like in seconds; 0 with errorText (prefix first) set.
// text is changed (cut after the digits).
int64_t TIMECNV_interval_to_seconds(char* text, char* errorText, const char* errorPrefix);

void TIMECNV_zero_year_month_interval(char* output, int32_t size);
void TIMECNV_zero_day_time_interval(char* output, int32_t size);
// 1, -2 wrong number of fields or a blank text, -3 bad character or field.
int TIMECNV_split_interval(const char* text, int32_t length, int16_t firstField, int16_t lastField, db_intv* parts);
int TIMECNV_join_interval(const db_intv* parts, int16_t firstField, int16_t lastField, int plusSign, char* output,
                          int32_t* length);
int TIMECNV_interval_to_db_text(char* output, const char* text, const col_def* column);
int TIMECNV_convert_interval_column(char* output, const char* source, const col_def* sourceColumn,
                                    const col_def* targetColumn);
void TIMECNV_add_hours_minutes(TIMECNV_clock_fields* fields, int32_t hours, int32_t minutes);
int TIMECNV_period_to_text(void* period, const void* data);

#endif
