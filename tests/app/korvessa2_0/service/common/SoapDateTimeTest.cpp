// Date-times on the wire are UTC whatever the process's zone: the fields of
// toSoapDateTime, the daylight-saving flag of the local zone, and the way back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/korvessa2_0/service/common/SoapDateTime.h"

namespace {

// Sets TZ for the test's lifetime and puts the old value back.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneForTest()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

const int64_t kMonday20070305At1430 = 1173105000; // 2007-03-05 14:30:00 UTC
const int64_t kSunday20070701At1200 = 1183291200; // 2007-07-01 12:00:00 UTC

} // namespace

TEST(SoapDateTime, FieldsAreUtcInEveryZone)
{
    struct Case {
        const char* zone;
        int64_t seconds;
        int wday, yday, isdst;
        int year, mon, mday, hour, min, sec;
    };
    // POSIX zone rules, so that no zone database is needed: one east and one
    // west of UTC with daylight-saving time, one east without.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", kMonday20070305At1430, 0, 63, 0, 107, 2, 5, 14, 30, 0},
        {"EST5EDT,M3.2.0,M11.1.0", kMonday20070305At1430, 0, 63, 0, 107, 2, 5, 14, 30, 0},
        {"JST-9", kMonday20070305At1430, 0, 63, 0, 107, 2, 5, 14, 30, 0},
        {"CET-1CEST,M3.5.0,M10.5.0/3", kSunday20070701At1200, 6, 181, 1, 107, 6, 1, 12, 0, 0},
        {"EST5EDT,M3.2.0,M11.1.0", kSunday20070701At1200, 6, 181, 1, 107, 6, 1, 12, 0, 0},
        {"JST-9", kSunday20070701At1200, 6, 181, 0, 107, 6, 1, 12, 0, 0},
        // Before 1970: the second must not round toward zero.
        {"EST5EDT,M3.2.0,M11.1.0", -1, 2, 364, 0, 69, 11, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        ZoneForTest zone(c.zone);
        std::tm out;
        toSoapDateTime(out, RWDateTime::fromMilliseconds(c.seconds * 1000 + 250));
        EXPECT_EQ(out.tm_year, c.year);
        EXPECT_EQ(out.tm_mon, c.mon);
        EXPECT_EQ(out.tm_mday, c.mday);
        EXPECT_EQ(out.tm_hour, c.hour);
        EXPECT_EQ(out.tm_min, c.min);
        EXPECT_EQ(out.tm_sec, c.sec);
        EXPECT_EQ(out.tm_wday, c.wday) << "0 is Monday";
        EXPECT_EQ(out.tm_yday, c.yday);
        EXPECT_EQ(out.tm_isdst, c.isdst);
        // Back again: whole seconds, read as UTC.
        EXPECT_EQ(fromSoapDateTime(out).milliSeconds(), c.seconds * 1000);
    }
}

TEST(SoapDateTime, NoTimeGivesZeroFields)
{
    for (const RWDateTime& value : {RWDateTime(RWDateTime::setInvalid), RWDateTime(RWDateTime::setNull)}) {
        std::tm out;
        out.tm_year = 99;
        out.tm_mday = 9;
        toSoapDateTime(out, value);
        EXPECT_EQ(out.tm_year, 0);
        EXPECT_EQ(out.tm_mday, 0);
    }
}

TEST(SoapDateTime, FromWireCarriesMonthsLikeMktime)
{
    std::tm in{};
    in.tm_year = 106; // 2006, month 14 -> 2007-03
    in.tm_mon = 14;
    in.tm_mday = 5;
    in.tm_hour = 14;
    in.tm_min = 30;
    EXPECT_EQ(fromSoapDateTime(in).milliSeconds(), kMonday20070305At1430 * 1000);
}
