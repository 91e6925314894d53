/*
 * Default zone backed by the C library's local time, plus a process-wide pointer choosing what
 * local() returns.
 */
#include "platform/kit/RWZone.h"

#include <atomic>

namespace {

std::atomic<const RWZone*> localZone{nullptr};

} // namespace

RWZone::~RWZone() = default;

void RWZone::breakDown(std::time_t seconds, std::tm* fields) const
{
    localtime_r(&seconds, fields);
}

std::time_t RWZone::buildUp(std::tm* fields) const
{
    // A value of -1 lets mktime decide whether daylight saving applies to the fields.
    fields->tm_isdst = -1;
    return std::mktime(fields);
}

const RWZone& RWZone::os()
{
    static const RWZone zone;
    return zone;
}

const RWZone& RWZone::local()
{
    const RWZone* zone = localZone.load();
    return zone ? *zone : os();
}

const RWZone* RWZone::local(const RWZone* zone)
{
    // Returns os() rather than null when no zone was set; passing null restores os().
    const RWZone* previous = &local();
    localZone.store(zone);
    return previous;
}
