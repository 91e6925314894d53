/*
 * Converts between UTC calendar fields, epoch milliseconds, text and the kit's RWDateTime. The day
 * arithmetic is the era-based days-from-civil method: a 400-year era has 146097 days, and years
 * are counted from March so that the leap day falls last. The constructor checks each field's
 * range on its own, so a day of 31 is accepted in any month. Equality compares epoch milliseconds,
 * so any two invalid values are equal to each other.
 */
#include "platform/db/RWDBDateTime.h"

#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstdlib>

#include "platform/kit/RWDateTime.h"

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the previous year. 719468 moves the origin to the
    // epoch, so the epoch day itself gives 0: y becomes 1969, era 4, yoe 369, doy 306, doe 135080,
    // and 584388 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // This is floor division for negative day counts, mirroring daysFromCivil.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}
} // namespace

// A second of 60 is accepted for a leap second.
RWDBDateTime::RWDBDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
    : valid_(inRange(year, 1, 9999) && inRange(month, 1, 12) && inRange(day, 1, 31) && inRange(hour, 0, 23) &&
             inRange(minute, 0, 59) && inRange(second, 0, 60) && inRange(millisecond, 0, 999)),
      year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second), millisecond_(millisecond)
{ }

RWDBDateTime RWDBDateTime::fromEpochMillis(int64_t millis)
{
    // C++ division truncates toward zero, so a negative remainder is moved into the previous day.
    // For example, -1 ms gives day -1 at 23:59:59.999 (rest 86399999).
    int64_t days = millis / 86400000;
    int64_t rest = millis % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    int y, m, d;
    civilFromDays(days, y, m, d);
    return RWDBDateTime(y, m, d, static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                        static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
}

RWDBDateTime RWDBDateTime::now()
{
    using namespace std::chrono;
    return fromEpochMillis(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

RWDBDateTime RWDBDateTime::fromText(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = ' ';
    // n counts the fields matched: 3 for a date only, 4 once a separator is read, 6 with hours and
    // minutes, and 7 with seconds.
    int n = std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &s);
    // Any separator other than a space or "T" makes the text invalid.
    if (n < 3 || (n >= 4 && sep != ' ' && sep != 'T'))
        return RWDBDateTime();
    // An n of 4 or 5 means hours without minutes, which is also invalid.
    if (n > 3 && n < 6)
        return RWDBDateTime();
    int ms = 0;
    // The search starts at 10, after a ten-character date, so only a dot in the time part counts.
    // A fraction is read only when seconds were matched.
    size_t dot = text.find('.', 10);
    if (n == 7 && dot != std::string::npos) {
        // Fraction of a second: keep the first three digits.
        int scale = 100;
        for (size_t i = dot + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            ms += (text[i] - '0') * scale;
            scale /= 10;
            if (scale == 0)
                break;
        }
    }
    return RWDBDateTime(y, mo, d, h, mi, s, ms);
}

int64_t RWDBDateTime::toEpochMillis() const
{
    return ((daysFromCivil(year_, month_, day_) * 24 + hour_) * 60 + minute_) * 60000 + second_ * 1000 + millisecond_;
}

std::string RWDBDateTime::asString() const
{
    if (!valid_)
        return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year_, month_, day_, hour_, minute_, second_,
                  millisecond_);
    return buf;
}

bool RWDBDateTime::operator==(const RWDBDateTime& o) const
{
    if (valid_ != o.valid_)
        return false;
    // Two invalid values are equal whatever their fields hold. Valid values are equal when they
    // name the same instant.
    return !valid_ || toEpochMillis() == o.toEpochMillis();
}

RWDBDateTime::RWDBDateTime(const RWDateTime& dt)
{
    // An unset or null kit value leaves the default invalid state.
    if (dt.isValid())
        *this = fromEpochMillis(dt.milliSeconds());
}

RWDateTime RWDBDateTime::toDateTime() const
{
    return valid_ ? RWDateTime::fromMilliseconds(toEpochMillis()) : RWDateTime(RWDateTime::setNull);
}
