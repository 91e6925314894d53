#pragma once

#include <cstdint>
#include <ctime>

#include "platform/kit/RWZone.h"

// A point in time with millisecond precision, or one of two states without a
// time: unset (the invalid value a default-constructed date-time has) and
// null (a database NULL). Neither of those is valid.
class RWDateTime {
public:
    enum InitialState { setInvalid, setNull, setCurrentTime };

    RWDateTime();
    explicit RWDateTime(InitialState state);
    // Calendar fields in the given zone; month 1-12, day 1-31.
    RWDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
               const RWZone& zone = RWZone::local());

    static RWDateTime now();
    static RWDateTime fromMilliseconds(int64_t millisecondsSince1970);

    bool isValid() const { return state_ == Valid; }
    bool isNull() const { return state_ == Null; }

    // Milliseconds since 1970-01-01 00:00:00 UTC; 0 when not valid.
    int64_t milliSeconds() const { return isValid() ? milliseconds_ : 0; }

    // Calendar fields in the zone (all 0 when not valid).
    void extract(std::tm* fields, const RWZone& zone = RWZone::local()) const;
    int year(const RWZone& zone = RWZone::local()) const;
    int month(const RWZone& zone = RWZone::local()) const;
    int dayOfMonth(const RWZone& zone = RWZone::local()) const;
    int hour(const RWZone& zone = RWZone::local()) const;
    int minute(const RWZone& zone = RWZone::local()) const;
    int second(const RWZone& zone = RWZone::local()) const;
    int milliSecond() const;

    // Equal date-times (and equal states) have equal hashes.
    unsigned hash() const;

    bool operator==(const RWDateTime& other) const;
    bool operator!=(const RWDateTime& other) const { return !(*this == other); }
    // Unset sorts before null, null before every valid date-time.
    bool operator<(const RWDateTime& other) const;
    bool operator>(const RWDateTime& other) const { return other < *this; }
    bool operator<=(const RWDateTime& other) const { return !(other < *this); }
    bool operator>=(const RWDateTime& other) const { return !(*this < other); }

private:
    enum State { Invalid, Null, Valid };

    State state_;
    int64_t milliseconds_;
};
