#pragma once
// Date-times on the wire: a dateTime element travels as a broken-down time
// in UTC (the serializer writes "%Y-%m-%dT%H:%M:%SZ" from its first six
// fields), whatever the server's own zone is.

#include <ctime>

#include "platform/kit/RWDateTime.h"

// Fills all nine fields from the date-time, in UTC: the weekday counts from
// Monday (0) to Sunday (6); tm_isdst tells whether the instant lies in
// daylight-saving time of the server's local zone. An invalid or null
// date-time gives all fields 0.
void toSoapDateTime(std::tm& out, const RWDateTime& value);

// The instant named by the six date and time fields, read as UTC; the
// weekday, day of the year and daylight-saving flag are not read.
RWDateTime fromSoapDateTime(const std::tm& value);

// A zeroed broken-down time in the call's memory, filled by toSoapDateTime;
// it lives until the runtime ends the request.
std::tm* newSoapDateTime(struct soap* soap, const RWDateTime& value);
