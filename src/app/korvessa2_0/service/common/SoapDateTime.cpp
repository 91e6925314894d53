/*
 * Converts between RWDateTime and the broken-down UTC time the SOAP runtime writes.
 * fromSoapDateTime counts days with the civil-calendar formula instead of mktime, and
 * toSoapDateTime uses gmtime_r. Only the daylight-saving flag consults the local zone.
 */
#include "app/korvessa2_0/service/common/SoapDateTime.h"

#include <cstring>

#include <stdsoap2.h>

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), so that the
// conversion never depends on the process's TZ.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Counting the year from March puts 29 February last, so leap days need no special case.
    // Example 2000-03-01: era 5, yearOfEra 0, dayOfYear 0, giving 5*146097 - 719468 = 11017.
    year -= month <= 2;
    // Rounds the era down for negative years.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    // Example: floorDiv(-1500, 1000) is -2, not -1, so instants before 1970 land on the earlier
    // second.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

void toSoapDateTime(std::tm& out, const RWDateTime& value)
{
    std::memset(&out, 0, sizeof out);
    if (!value.isValid())
        return;
    const std::time_t seconds = static_cast<std::time_t>(floorDiv(value.milliSeconds(), 1000));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    out.tm_sec = utc.tm_sec;
    out.tm_min = utc.tm_min;
    out.tm_hour = utc.tm_hour;
    out.tm_mday = utc.tm_mday;
    out.tm_mon = utc.tm_mon;
    out.tm_year = utc.tm_year;
    // struct tm counts weekdays from Sunday; the wire counts from Monday.
    out.tm_wday = (utc.tm_wday + 6) % 7;
    out.tm_yday = utc.tm_yday;
    std::tm local{};
    localtime_r(&seconds, &local);
    // A negative, unknown flag becomes 0.
    out.tm_isdst = local.tm_isdst > 0 ? 1 : 0;
}

RWDateTime fromSoapDateTime(const std::tm& value)
{
    // Month overflow is carried into the year, as mktime would.
    int64_t month = value.tm_mon;
    // Example: tm_mon 13 with tm_year 100 gives year 2001 and month 1, which is February.
    int64_t year = 1900 + static_cast<int64_t>(value.tm_year) + floorDiv(month, 12);
    month -= floorDiv(month, 12) * 12;
    // Day overflow needs no carry: tm_mday 32 of January simply lands on 1 February.
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month + 1), 1) + value.tm_mday - 1;
    const int64_t seconds = days * 86400 + static_cast<int64_t>(value.tm_hour) * 3600 +
                            static_cast<int64_t>(value.tm_min) * 60 + value.tm_sec;
    return RWDateTime::fromMilliseconds(seconds * 1000);
}

std::tm* newSoapDateTime(struct soap* soap, const RWDateTime& value)
{
    // A failed allocation returns null and fills nothing.
    std::tm* out = static_cast<std::tm*>(soap_malloc(soap, sizeof(std::tm)));
    if (out)
        toSoapDateTime(*out, value);
    return out;
}
