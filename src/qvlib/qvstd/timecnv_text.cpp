// Date, time and interval text (component qvstd.conv.time). Texts are split
// with strtok_r so that callers on several threads need no lock.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "qvlib/qvapp/parmutl.h"
#include "qvlib/qvapp/recutl_types.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/timecnv.h"

// Component name passed with kVersion to QV_SOURCE_CONTEXT, so the messages raised here identify
// where they came from.
static const char kComponent[] = "qvstd.conv.time";
static const char kVersion[] = "timecnv_text.cpp 1.0";

namespace {

// Length of TIMECNV_DEFAULT_DATETIME without its terminator. Buffers copied from it hold
// kDefaultLength + 1 bytes so the terminator comes along.
const int kDefaultLength = 36;
// Qualifier field numbers, as listed in the header: year 0, month 1, day 2, hour 3, fraction 6.
enum { kFieldYear = 0, kFieldMonth = 1, kFieldDay = 2, kFieldHour = 3, kFieldFraction = 6 };
// Interval texts longer than this are cut to it before parsing. Work buffers add one byte for the
// terminator.
const int kIntervalTextMax = 51;

// Date and clock fields start at -1 so that is_valid_date and is_valid_time see them as unread
// when a pattern does not fill them. Seconds and the fraction start at 0, because a shorter form
// may simply leave them out.
void resetElements(time_elements* te)
{
    te->year = te->month = te->day = te->hour = te->minute = -1;
    te->second = te->millisecond = te->microsecond = 0;
}

// Fraction digits (at most 6 used) as microseconds: "25" is 250000.
void setFraction(time_elements* te, const char* fraction)
{
    // At most six leading digits are read and any further digits are ignored. The value is then
    // scaled up to six places, so "123" gives 123000, that is, 123 ms and 0 µs.
    long micros = 0;
    int digits = 0;
    for (; digits < 6 && std::isdigit(static_cast<unsigned char>(fraction[digits])); ++digits)
        micros = micros * 10 + (fraction[digits] - '0');
    for (int i = digits; i < 6; ++i)
        micros *= 10;
    te->millisecond = static_cast<int16_t>(micros / 1000);
    te->microsecond = static_cast<int16_t>(micros % 1000);
}

// Any month outside 1-12 gets 31, so callers with a bad month still get a usable bound.
int daysInMonth(int year, int month)
{
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year))
        return 29;
    return month >= 1 && month <= 12 ? kDays[month] : 31;
}

} // namespace

// Both strtok_r calls write terminators into text. The first word is skipped and the second word
// is taken as the zone.
void get_time_zone(char* text, int16_t* zone)
{
    char* save = nullptr;
    strtok_r(text, " ", &save);
    char* word = strtok_r(nullptr, " ", &save);
    if (!word) {
        // With no second word, *zone is left untouched.
        qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, "get_time_zone"), 197, QV_MSG_POST);
        return;
    }
    if (std::strcmp(word, "GMT") == 0) {
        *zone = TIMECNV_ZONE_GMT;
    } else if (std::strcmp(word, "LOC") == 0) {
        *zone = TIMECNV_ZONE_LOC;
    } else if (std::strcmp(word, "SOURCE") == 0) {
        *zone = TIMECNV_ZONE_SOURCE;
    } else {
        // An unknown word also leaves *zone as it was.
        qvRaiseMessage(QV_SOURCE_CONTEXT(kComponent, kVersion, "get_time_zone"), 380, QV_MSG_POST);
    }
}

// The zone defaults to LOC when nothing in the text names one.
int TIMECNV_parse_datetime(char* text, time_elements* te, int32_t* consumed, int16_t* zone)
{
    resetElements(te);
    if (zone)
        *zone = TIMECNV_ZONE_LOC;
    static const char* const kZones[] = {"GMT", "LOC", "SOURCE"};
    // The zone words are searched in the order GMT, LOC, SOURCE. A match at the very start of the
    // text is skipped, so there is always a character before it to overwrite.
    for (int z = 0; z < 3; ++z) {
        char* found = std::strstr(text, kZones[z]);
        if (!found || found == text)
            continue;
        char* save = nullptr;
        // strtok_r ends the word that starts at the match. Writing '\0' into the preceding
        // character then removes the zone, and its separator, from the date and time part. The
        // text is cut even when the whole word is not exactly a zone name (e.g. "GMTX"). In that
        // case *zone stays LOC.
        char* word = strtok_r(found, " \t", &save);
        found[-1] = '\0';
        if (zone && word) {
            for (int k = 0; k < 3; ++k)
                if (std::strcmp(word, kZones[k]) == 0)
                    *zone = static_cast<int16_t>(k);
        }
        break;
    }
    // Only the first comma becomes a blank, e.g. "date, time" reads like "date time".
    if (char* comma = std::strchr(text, ','))
        *comma = ' ';

    char fraction[15];
    int n = 0;
    int32_t used = 0;
    int fields = 0;
    resetElements(te);
    // The patterns run from the longest form to the shortest, and each attempt starts from reset
    // fields. A text without a fraction makes the 7-field form stop at '.' and fall through to the
    // 6-field form. %n is reached only when the whole pattern matched, so n holds the characters
    // read by the winning pattern and stays 0 otherwise.
    if (std::sscanf(text, "%hd-%hd-%hd %hd:%hd:%hd.%14s%n", &te->year, &te->month, &te->day, &te->hour, &te->minute,
                    &te->second, fraction, &n) == 7) {
        setFraction(te, fraction);
        fields = 7;
    } else if (resetElements(te), std::sscanf(text, "%hd-%hd-%hd %hd:%hd:%hd%n", &te->year, &te->month, &te->day,
                                              &te->hour, &te->minute, &te->second, &n) == 6) {
        fields = 6;
    } else if (resetElements(te), std::sscanf(text, "%hd-%hd-%hd %hd:%hd%n", &te->year, &te->month, &te->day, &te->hour,
                                              &te->minute, &n) == 5) {
        fields = 5;
    } else if (resetElements(te),
               std::sscanf(text, "%hd:%hd:%hd.%14s%n", &te->hour, &te->minute, &te->second, fraction, &n) == 4) {
        setFraction(te, fraction);
        fields = 4;
    } else if (resetElements(te), std::sscanf(text, "%hd-%hd-%hd%n", &te->year, &te->month, &te->day, &n) == 3) {
        // A date-only text gets minute and second 0. The hour stays at -1 from the reset.
        te->minute = 0;
        te->second = 0;
        fields = 3;
    } else if (resetElements(te), std::sscanf(text, "%hd:%hd:%hd%n", &te->hour, &te->minute, &te->second, &n) == 3) {
        fields = 3;
    } else if (resetElements(te), std::sscanf(text, "%hd:%hd%n", &te->hour, &te->minute, &n) == 2) {
        fields = 2;
    } else {
        resetElements(te);
    }
    used = n;
    if (consumed)
        *consumed = used;
    // The result depends on the kind of form read. Forms with both a date and a time (5 to 7
    // fields) need both parts valid. Time-only forms (4 or 2 fields) need a valid time. Three
    // fields may be either a date or a time.
    bool date = is_valid_date(te) != 0, time = is_valid_time(te) != 0;
    if (fields >= 5)
        return date && time ? fields : 0;
    if (fields == 4 || fields == 2)
        return time ? fields : 0;
    if (fields == 3)
        return date || time ? fields : 0;
    return 0;
}

// Only the first three letters count, compared without regard to case: "january" and "Jan" both
// give 1. A word shorter than three letters matches nothing and gives 0.
int TIMECNV_month_number(const char* word)
{
    static const char kMonths[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char upper[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3 && word[i]; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(upper, kMonths[m]) == 0)
            return m + 1;
    return 0;
}

int TIMECNV_parse_mdy_text(char* out, time_elements* te, const char* text, int32_t* length)
{
    // A leading digit means some other form, so it is rejected before any scanning.
    if (std::isdigit(static_cast<unsigned char>(text[0])))
        return 0;
    char month[32], suffix[32];
    int16_t day, year, hour, minute, second, milli;
    // All eight conversions must succeed, including the suffix word. %31s skips blanks first, so
    // both "123PM" and "123 PM" are read.
    if (std::sscanf(text, "%31s %hd %hd %hd:%hd:%hd:%hd%31s", month, &day, &year, &hour, &minute, &second, &milli,
                    suffix) < 8)
        return 0;
    int monthNumber = TIMECNV_month_number(month);
    if (monthNumber == 0)
        return 0;
    // Converts to a 24-hour clock: 12AM gives 0, 12PM gives 12, 1PM gives 13. Any suffix not
    // starting with "PM" counts as AM.
    hour = static_cast<int16_t>(hour % 12);
    if (std::strncmp(suffix, "PM", 2) == 0)
        hour = static_cast<int16_t>(hour + 12);
    if (out) {
        // The result is 29 characters plus the terminator, which is why the limit is 30. The
        // milliseconds are followed by six zeros to fill nine fraction digits.
        std::snprintf(out, 30, "%04hd-%02hd-%02hd %02hd:%02hd:%02hd.%03hd000000", year,
                      static_cast<int16_t>(monthNumber), day, hour, minute, second, milli);
        // *length is set only when text was written to out.
        if (length)
            *length = 29;
    }
    if (te) {
        te->year = year;
        te->month = static_cast<int16_t>(monthNumber);
        te->day = day;
        te->hour = hour;
        te->minute = minute;
        te->second = second;
        te->millisecond = milli;
        te->microsecond = 0;
    }
    return 1;
}

// Writes the fixed separators of the default datetime layout into text in place. Only positions
// below length are written, so a text of length 10 laid out from the year gets just the two
// dashes. Layouts starting at any field other than year or hour are refused with -3.
int TIMECNV_set_separators(char* text, int16_t length, int16_t firstField)
{
    struct Separator {
        int position;
        char character;
    };
    static const Separator kYear[] = {{4, '-'},  {7, '-'},  {10, ':'}, {13, ':'},
                                      {16, ':'}, {19, '.'}, {29, ' '}, {33, ':'}};
    static const Separator kHour[] = {{2, ':'}, {5, ':'}, {8, '.'}, {18, ' '}, {22, ':'}};
    const Separator* list;
    size_t count;
    if (firstField == kFieldYear) {
        list = kYear;
        count = sizeof kYear / sizeof kYear[0];
    } else if (firstField == kFieldHour) {
        list = kHour;
        count = sizeof kHour / sizeof kHour[0];
    } else {
        return -3;
    }
    for (size_t i = 0; i < count; ++i)
        if (length > list[i].position)
            text[list[i].position] = list[i].character;
    return 1;
}

void TIMECNV_convert_datetime_column(const char* source, char* output, const col_def* sourceColumn,
                                     const col_def* targetColumn)
{
    // Starting from the default text supplies values for every field the source does not carry.
    char work[kDefaultLength + 1];
    std::memcpy(work, TIMECNV_DEFAULT_DATETIME, kDefaultLength + 1);
    const char* value = source;
    // A varying source begins with a 2-byte length, which then replaces bin_len.
    int32_t length = static_cast<int32_t>(sourceColumn->bin_len);
    if (qvIsVaryingType(sourceColumn->data_type)) {
        int16_t stored;
        std::memcpy(&stored, source, 2);
        value = source + 2;
        length = stored;
    }
    // The value is laid only over the default text, never beyond it.
    int sourceOffset = TIMECNV_qualifier_offset(sourceColumn->most_sig_dt);
    if (length < 0)
        length = 0;
    if (length > kDefaultLength - sourceOffset)
        length = kDefaultLength - sourceOffset;
    // The source is laid in at the offset of its most significant field. Example: a source that
    // starts at the hour keeps the default date characters in front of it, and a year-first target
    // then gets that default date.
    std::memcpy(work + sourceOffset, value, static_cast<size_t>(length));

    int32_t targetLength = static_cast<int32_t>(targetColumn->bin_len);
    if (qvIsVaryingType(targetColumn->data_type)) {
        // The stored length is the full target length, because any part not copied from the work
        // text is padded with blanks below.
        int16_t stored = static_cast<int16_t>(targetLength);
        std::memcpy(output, &stored, 2);
        output += 2;
    }
    int targetOffset = TIMECNV_qualifier_offset(targetColumn->most_sig_dt);
    int32_t available = kDefaultLength - targetOffset;
    int32_t copied = targetLength < available ? targetLength : available;
    std::memcpy(output, work + targetOffset, static_cast<size_t>(copied));
    if (targetLength > copied)
        std::memset(output + copied, ' ', static_cast<size_t>(targetLength - copied));
}

int TIMECNV_compact_to_datetime_text(char* output, const char* digits, int16_t length)
{
    size_t n = std::strlen(digits);
    // A text made only of zeros gives empty output.
    if (std::strspn(digits, "0") == n) {
        output[0] = '\0';
        return 1;
    }
    char work[kDefaultLength + 1];
    std::memcpy(work, TIMECNV_DEFAULT_DATETIME, kDefaultLength + 1);
    size_t p;
    // Eight or fourteen digits carry a four-digit year. Any other count starts with a two-digit
    // year.
    if (n == 8 || n == 14) {
        std::memcpy(work, digits, 4);
        p = 4;
    } else {
        // A two-digit year is a year of the 1900s.
        if (n < 2)
            return 1;
        work[0] = '1';
        work[1] = '9';
        std::memcpy(work + 2, digits, 2);
        p = 2;
    }
    static const int kPositions[] = {5, 8, 11, 14, 17}; // month, day, hour, minute, second
    // When more than four digits follow the year, up to five pairs are copied (month to second).
    // Otherwise only month and day are copied. Example: "yymmdd" has 6 digits, p is 2, 6 is not
    // above 6, so only month and day are filled. A pair is copied only when both of its digits
    // exist.
    size_t pairs = n > p + 4 ? 5 : 2;
    for (size_t i = 0; i < pairs && p + 2 <= n; ++i, p += 2)
        std::memcpy(work + kPositions[i], digits + p, 2);
    // The copy is clamped to 0..36 characters and then terminated, so output needs room for length
    // + 1 bytes.
    int copy = length < 0 ? 0 : length > kDefaultLength ? kDefaultLength : length;
    std::memcpy(output, work, static_cast<size_t>(copy));
    output[copy] = '\0';
    return 1;
}

int64_t TIMECNV_interval_to_seconds(char* text, char* errorText, const char* errorPrefix)
{
    if (!errorPrefix)
        errorPrefix = "";
    if (!text || !*text) {
        std::sprintf(errorText, "%sspecification.  Interval not specified", errorPrefix);
        return 0;
    }
    // The number is the run of leading digits. Blanks and tabs may follow it before the unit.
    char* p = text;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    char* digitsEnd = p;
    while (*p == ' ' || *p == '\t')
        ++p;
    struct Unit {
        const char* word;
        int64_t seconds;
    };
    static const Unit kUnits[] = {{"S", 1},        {"SEC", 1},   {"SECOND", 1},  {"SECONDS", 1},
                                  {"SECS", 1},     {"M", 60},    {"MIN", 60},    {"MINUTE", 60},
                                  {"MINUTES", 60}, {"MINS", 60}, {"H", 3600},    {"HOUR", 3600},
                                  {"HOURS", 3600}, {"D", 86400}, {"DAY", 86400}, {"DAYS", 86400}};
    int64_t unit = 0;
    // The entire rest of the text must equal a unit word, ignoring case, so "5min" and "5 MINUTES"
    // both work but a trailing blank does not. The unit is checked before the number.
    for (const Unit& u : kUnits)
        if (strcasecmp(p, u.word) == 0)
            unit = u.seconds;
    if (unit == 0) {
        std::sprintf(errorText, "%sTime qualifier must be either DAYS, HOURS, MINUTES or SECONDS", errorPrefix);
        return 0;
    }
    *digitsEnd = '\0';
    long number = 0;
    // qvParseLong is called with the bounds 1 and 20000000. Example: "5 MINUTES" gives 5 * 60 =
    // 300.
    if (!qvParseLong(text, &number, 1, 20000000, nullptr)) {
        std::sprintf(errorText, "%sInvalid number in interval", errorPrefix);
        return 0;
    }
    return static_cast<int64_t>(number) * unit;
}

void TIMECNV_zero_year_month_interval(char* output, int32_t size)
{
    // The text is written only if size exceeds 5. Otherwise output is left untouched.
    if (size > 5)
        std::strcpy(output, "+0-00");
}

void TIMECNV_zero_day_time_interval(char* output, int32_t size)
{
    // Needs size above 14. A smaller buffer is left untouched.
    if (size > 14)
        std::strcpy(output, "+0 00:00:00.0");
}

int TIMECNV_split_interval(const char* text, int32_t length, int16_t firstField, int16_t lastField, db_intv* parts)
{
    // Slots are cleared first, so fields never read stay empty strings and the sign defaults to
    // '+'.
    std::memset(parts, 0, sizeof *parts);
    parts->sign = '+';
    if (firstField < 0 || firstField > kFieldFraction)
        return -3;
    char copy[kIntervalTextMax + 1];
    int32_t n = length < 0 ? 0 : length > kIntervalTextMax ? kIntervalTextMax : length;
    std::memcpy(copy, text, static_cast<size_t>(n));
    copy[n] = '\0';
    char* p = copy;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return -2;
    // Only a leading sign is taken as the sign. Any later '-' is a field separator, as in "+1-02".
    if (*p == '-')
        parts->sign = '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return -3;
    char* save = nullptr;
    int slot = firstField - 1;
    // Each digit token goes into the next slot, starting at firstField. Example: "-3 04:05:06.7"
    // with firstField 2 fills day 3, hour 04, minute 05, second 06 and fraction 7, and ends at
    // slot 6.
    for (char* token = strtok_r(p, " -:.", &save); token; token = strtok_r(nullptr, " -:.", &save)) {
        ++slot;
        // A token is rejected with -3 if it lies beyond the fraction, has more than 9 characters
        // or holds a non-digit.
        if (slot > kFieldFraction || std::strlen(token) > 9)
            return -3;
        if (std::strspn(token, "0123456789") != std::strlen(token))
            return -3;
        std::strcpy(parts->slots[slot], token);
    }
    // Returns 1 only when the last token lands exactly on lastField. Too few or too many fields
    // give -2.
    return slot == lastField ? 1 : -2;
}

int TIMECNV_join_interval(const db_intv* parts, int16_t firstField, int16_t lastField, int plusSign, char* output,
                          int32_t* length)
{
    // Holds the separator that comes before each field. Day is preceded by '-' and hour by a
    // blank, giving "y-m-d h:m:s.f".
    static const char kSeparators[7] = {0, '-', '-', ' ', ':', ':', '.'};
    int32_t w = 0;
    for (int field = firstField; field <= lastField && field <= kFieldFraction; ++field) {
        if (field < 0)
            continue;
        if (field == firstField) {
            // A '+' sign is written only when plusSign is nonzero. A '-' is always written.
            if (!(parts->sign == '+' && !plusSign))
                output[w++] = parts->sign;
        } else {
            output[w++] = kSeparators[field];
        }
        const char* slot = parts->slots[field];
        size_t n = strnlen(slot, 9);
        std::memcpy(output + w, slot, n);
        w += static_cast<int32_t>(n);
        // The fraction is right-padded with zeros to nine digits, e.g. "7" becomes "700000000".
        if (field == kFieldFraction) {
            std::memset(output + w, '0', 9 - n);
            w += static_cast<int32_t>(9 - n);
        }
    }
    *length = w;
    return 1;
}

int TIMECNV_interval_to_db_text(char* output, const char* text, const col_def* column)
{
    int16_t first = column->most_sig_dt, last = column->least_sig_dt;
    char cut[kIntervalTextMax + 1];
    size_t textLength = strnlen(text, kIntervalTextMax);
    if (first == kFieldYear && last == kFieldMonth) {
        // The search starts after the first character, so a leading '-' sign is not taken as the
        // year-month dash. At most two month digits after the dash are kept.
        const char* dash =
            textLength > 1 ? static_cast<const char*>(std::memchr(text + 1, '-', textLength - 1)) : nullptr;
        if (!dash)
            return -2;
        size_t keep = static_cast<size_t>(dash - text) + 1 + strnlen(dash + 1, 2);
        std::memcpy(cut, text, keep);
        cut[keep] = '\0';
        db_intv parts;
        int result = TIMECNV_split_interval(cut, static_cast<int32_t>(keep), first, last, &parts);
        if (result != 1)
            return result;
        // The sign is always written here, '+' included.
        std::sprintf(output, "%c%s-%s", parts.sign, parts.slots[0], parts.slots[1]);
        return 1;
    }
    if (first == kFieldDay && last == kFieldFraction) {
        const char* point = static_cast<const char*>(std::memchr(text, '.', textLength));
        if (!point)
            return -2;
        // Keeps at most nine fraction digits after the point, and the whole text is limited to
        // kIntervalTextMax.
        size_t keep = static_cast<size_t>(point - text) + 1 + strnlen(point + 1, 9);
        if (keep > kIntervalTextMax)
            keep = kIntervalTextMax;
        std::memcpy(cut, text, keep);
        cut[keep] = '\0';
        db_intv parts;
        int result = TIMECNV_split_interval(cut, static_cast<int32_t>(keep), first, last, &parts);
        if (result != 1)
            return result;
        std::sprintf(output, "%c%s %s:%s:%s.%s", parts.sign, parts.slots[2], parts.slots[3], parts.slots[4],
                     parts.slots[5], parts.slots[6]);
        return 1;
    }
    // Only year-month and day-to-fraction qualifiers are handled.
    return -3;
}

int TIMECNV_convert_interval_column(char* output, const char* source, const col_def* sourceColumn,
                                    const col_def* targetColumn)
{
    db_intv parts;
    // The source is read using its external length and its own qualifiers.
    int result = TIMECNV_split_interval(source, static_cast<int32_t>(sourceColumn->ext_len), sourceColumn->most_sig_dt,
                                        sourceColumn->least_sig_dt, &parts);
    if (result != 1)
        return result;
    int32_t length = 0;
    // plusSign 0 drops a '+' sign. Target fields the source did not have come out empty, with only
    // their separators.
    TIMECNV_join_interval(&parts, targetColumn->most_sig_dt, targetColumn->least_sig_dt, 0, output, &length);
    if (targetColumn->least_sig_dt == kFieldFraction) {
        // The scale is clamped to 0..9 and cuts the nine padded fraction digits. Example: scale 3
        // removes 6 digits.
        int scale = targetColumn->scale < 0 ? 0 : targetColumn->scale > 9 ? 9 : targetColumn->scale;
        length -= 9 - scale;
    }
    output[length] = '\0';
    return 1;
}

void TIMECNV_add_hours_minutes(TIMECNV_clock_fields* f, int32_t hours, int32_t minutes)
{
    // Each field carries at most one unit into the next. Example: minute 50 plus 20 gives 10 and
    // one more hour, and hour 23 plus 2 gives 1 and one more day.
    f->minute += minutes;
    if (f->minute > 59) {
        f->minute -= 60;
        ++f->hour;
    } else if (f->minute < 0) {
        f->minute += 60;
        --f->hour;
    }
    f->hour += hours;
    if (f->hour > 23) {
        f->hour -= 24;
        ++f->day;
    } else if (f->hour < 0) {
        f->hour += 24;
        --f->day;
    }
    // Passing the month's last day moves to day 1 of the next month, and December rolls over to
    // January of the next year. Falling below day 1 moves to the last day of the previous month,
    // with January going back to December of the previous year.
    if (f->day > daysInMonth(f->year, f->month)) {
        f->day = 1;
        if (++f->month > 12) {
            f->month = 1;
            ++f->year;
        }
    } else if (f->day < 1) {
        if (--f->month < 1) {
            f->month = 12;
            --f->year;
        }
        f->day = daysInMonth(f->year, f->month);
    }
}

int TIMECNV_period_to_text(void*, const void*)
{
    return 0;
}
