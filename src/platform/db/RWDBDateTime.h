#pragma once
// A date and time as the repository stores it: UTC calendar fields with
// milliseconds, or the invalid (unset) state. Every back end stores date-times
// in UTC so that bound values and the database's own clock compare alike.
#include <cstdint>
#include <string>

class RWDateTime;

class RWDBDateTime {
public:
    RWDBDateTime() = default; // invalid
    RWDBDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

    // From the kit's date-time; unset and null give the invalid value.
    explicit RWDBDateTime(const RWDateTime& dt);

    static RWDBDateTime fromEpochMillis(int64_t millis);
    static RWDBDateTime now();
    // Accepts "YYYY-MM-DD[ HH:MM[:SS[.fff...]]]", also with a "T" separator.
    static RWDBDateTime fromText(const std::string& text);

    bool isValid() const { return valid_; }
    int year() const { return year_; }
    int month() const { return month_; }
    int day() const { return day_; }
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    int second() const { return second_; }
    int millisecond() const { return millisecond_; }

    int64_t toEpochMillis() const;
    // The kit's date-time of this moment; the invalid value gives a null one.
    RWDateTime toDateTime() const;
    // "YYYY-MM-DD HH:MM:SS.mmm"; empty when invalid.
    std::string asString() const;

    bool operator==(const RWDBDateTime& o) const;
    bool operator!=(const RWDBDateTime& o) const { return !(*this == o); }

private:
    bool valid_ = false;
    int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0, second_ = 0, millisecond_ = 0;
};
