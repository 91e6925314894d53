// Reader of xsd:dateTime values (struct tm in UTC). gSOAP's custom reader
// (custom/struct_tm.c, compiled with its reader renamed to
// korv_gsoap_in_xsd__dateTime) subtracts a time-zone offset but leaves the day
// of the month one outside its range when the offset crosses midnight: day 0 or
// day 32 would reach the operations and be written back as an invalid date.
// This reader completes the conversion to valid UTC fields.

#include "soapH.h"

#include <ctime>

struct tm* korv_gsoap_in_xsd__dateTime(struct soap* soap, const char* tag, struct tm* a, const char* type);

namespace {

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int month, int yearsSince1900)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 1 && isLeapYear(yearsSince1900 + 1900) ? 29 : days[month];
}

// Carries a day of the month that the zone offset moved one outside its month
// into the neighbouring month (and year). Other fields are left as read.
void carryDayOfMonth(struct tm& t)
{
    if (t.tm_mon < 0 || t.tm_mon > 11)
        return; // nothing parsed (empty element)
    if (t.tm_mday == 0) {
        if (--t.tm_mon < 0) {
            t.tm_mon = 11;
            --t.tm_year;
        }
        t.tm_mday = daysInMonth(t.tm_mon, t.tm_year);
    } else if (t.tm_mday == daysInMonth(t.tm_mon, t.tm_year) + 1) {
        t.tm_mday = 1;
        if (++t.tm_mon > 11) {
            t.tm_mon = 0;
            ++t.tm_year;
        }
    }
}

} // namespace

SOAP_FMAC3 struct tm* SOAP_FMAC4 soap_in_xsd__dateTime(struct soap* soap, const char* tag, struct tm* a,
                                                       const char* type)
{
    struct tm* t = korv_gsoap_in_xsd__dateTime(soap, tag, a, type);
    if (t && !*soap->href)
        carryDayOfMonth(*t); // a reference is filled in later
    return t;
}
