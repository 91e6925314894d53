#pragma once

#include <ctime>

// A time zone: turns seconds since 1970 into calendar fields and back.
// os() is the operating system's zone (TZ and /etc/localtime); local() is the
// zone the kit uses for local date-times, os() until a program sets another.
class RWZone {
public:
    virtual ~RWZone();

    virtual void breakDown(std::time_t seconds, std::tm* fields) const;
    // Seconds since 1970 for calendar fields of this zone.
    virtual std::time_t buildUp(std::tm* fields) const;

    static const RWZone& os();
    static const RWZone& local();
    // Sets the local zone; returns the previous one.
    static const RWZone* local(const RWZone* zone);
};
