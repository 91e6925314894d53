/*
 * Keeps a date-time as a state plus milliseconds since the epoch. Calendar fields are converted
 * through RWZone on every call: buildUp when constructing and breakDown when reading. Equality,
 * ordering and hashing first compare the state and then the milliseconds.
 */
#include "platform/kit/RWDateTime.h"

#include <sys/time.h>

#include <cstring>

namespace {

// Rounds toward negative infinity. For example, -1500 / 1000 gives -1 with remainder -500; the
// signs differ, so the result is -2. Dates before 1970 then break down to the correct second.
int64_t floorDivide(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    if ((value % divisor) != 0 && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

} // namespace

RWDateTime::RWDateTime() : state_(Invalid), milliseconds_(0)
{ }

RWDateTime::RWDateTime(InitialState state) : state_(Invalid), milliseconds_(0)
{
    if (state == setNull)
        state_ = Null;
    else if (state == setCurrentTime)
        *this = now();
}

RWDateTime::RWDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       const RWZone& zone)
    : state_(Invalid), milliseconds_(0)
{
    std::tm fields;
    std::memset(&fields, 0, sizeof fields);
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // The millisecond is added as given, so 1500 moves the time into the next second. The state
    // becomes Valid whatever buildUp returns.
    const std::time_t seconds = zone.buildUp(&fields);
    state_ = Valid;
    milliseconds_ = static_cast<int64_t>(seconds) * 1000 + millisecond;
}

RWDateTime RWDateTime::now()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Microseconds are cut down to whole milliseconds.
    return fromMilliseconds(static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000);
}

RWDateTime RWDateTime::fromMilliseconds(int64_t millisecondsSince1970)
{
    RWDateTime value;
    value.state_ = Valid;
    value.milliseconds_ = millisecondsSince1970;
    return value;
}

void RWDateTime::extract(std::tm* fields, const RWZone& zone) const
{
    std::memset(fields, 0, sizeof *fields);
    if (!isValid())
        return;
    // Floor division makes -1 ms break down to the last second of 1969, not to 1970-01-01
    // 00:00:00.
    zone.breakDown(static_cast<std::time_t>(floorDivide(milliseconds_, 1000)), fields);
}

// The broken-down fields of a time in a zone, for the field getters below.
static std::tm fieldsIn(const RWDateTime& time, const RWZone& zone)
{
    std::tm fields;
    time.extract(&fields, zone);
    return fields;
}

int RWDateTime::year(const RWZone& zone) const
{
    return isValid() ? fieldsIn(*this, zone).tm_year + 1900 : 0;
}

int RWDateTime::month(const RWZone& zone) const
{
    return isValid() ? fieldsIn(*this, zone).tm_mon + 1 : 0;
}

// No validity check is needed here: extract() leaves all fields zero for a date-time that is not
// valid, so this returns 0.
int RWDateTime::dayOfMonth(const RWZone& zone) const
{
    return fieldsIn(*this, zone).tm_mday;
}

int RWDateTime::hour(const RWZone& zone) const
{
    return fieldsIn(*this, zone).tm_hour;
}

int RWDateTime::minute(const RWZone& zone) const
{
    return fieldsIn(*this, zone).tm_min;
}

int RWDateTime::second(const RWZone& zone) const
{
    return fieldsIn(*this, zone).tm_sec;
}

int RWDateTime::milliSecond() const
{
    // The millisecond stays in 0..999 for negative times too. For -1: floor gives -1, and -1 -
    // (-1000) = 999.
    return isValid() ? static_cast<int>(milliseconds_ - floorDivide(milliseconds_, 1000) * 1000) : 0;
}

unsigned RWDateTime::hash() const
{
    // An unset value hashes to 0 and a null one to 1. A valid value folds its high 32 bits into
    // the low 32.
    if (!isValid())
        return state_ == Null ? 1u : 0u;
    const uint64_t bits = static_cast<uint64_t>(milliseconds_);
    return static_cast<unsigned>(bits ^ (bits >> 32));
}

bool RWDateTime::operator==(const RWDateTime& other) const
{
    return state_ == other.state_ && (state_ != Valid || milliseconds_ == other.milliseconds_);
}

bool RWDateTime::operator<(const RWDateTime& other) const
{
    // The enum order Invalid < Null < Valid gives the ordering between states. Two unset or two
    // null values are never less than each other, so they compare equal.
    if (state_ != other.state_)
        return state_ < other.state_;
    return state_ == Valid && milliseconds_ < other.milliseconds_;
}
