/*
 * Stores one typed value and converts it on demand. Each conversion switches on type_ and reads
 * only the member that type uses. Text goes through the C library parsers, so a bad number reads
 * as 0 or as its leading digits.
 */
#include "platform/db/RWDBValue.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

RWDBValue::RWDBValue(const RWDBDateTime& v)
{
    // An invalid date-time leaves type_ at NoType, so the value is NULL.
    if (v.isValid()) {
        type_ = DateTime;
        dt_ = v;
    }
}

RWDBValue::RWDBValue(const RWDateTime& v) : RWDBValue(RWDBDateTime(v))
{ }

RWDBValue RWDBValue::secret() const
{
    RWDBValue v(*this);
    v.secret_ = true;
    return v;
}

std::string RWDBValue::asString() const
{
    char buf[64];
    switch (type_) {
    case NoType:
        return {};
    case Int:
        std::snprintf(buf, sizeof buf, "%" PRId64, i_);
        return buf;
    case UInt:
        std::snprintf(buf, sizeof buf, "%" PRIu64, u_);
        return buf;
    case Double:
        // Seventeen significant digits let the text read back as the same double; 0.1 prints as
        // "0.10000000000000001".
        std::snprintf(buf, sizeof buf, "%.17g", d_);
        return buf;
    case String:
        return s_;
    case DateTime:
        return dt_.asString();
    }
    return {};
}

int64_t RWDBValue::asInt64() const
{
    switch (type_) {
    case Int:
        return i_;
    case UInt:
        return static_cast<int64_t>(u_);
    case Double:
        return static_cast<int64_t>(d_);
    case String:
        // Base 10 with no end check: "12abc" gives 12 and "abc" gives 0.
        return std::strtoll(s_.c_str(), nullptr, 10);
    default:
        return 0;
    }
}

uint64_t RWDBValue::asUnsigned64() const
{
    switch (type_) {
    case Int:
        return static_cast<uint64_t>(i_);
    case UInt:
        return u_;
    case Double:
        return static_cast<uint64_t>(d_);
    case String: {
        const char* p = s_.c_str();
        while (*p == ' ')
            ++p;
        // A leading minus is parsed as signed and then wrapped: "-1" gives 18446744073709551615.
        // Only spaces are skipped before the sign check.
        if (*p == '-')
            return static_cast<uint64_t>(std::strtoll(p, nullptr, 10));
        return std::strtoull(p, nullptr, 10);
    }
    default:
        return 0;
    }
}

double RWDBValue::asDouble() const
{
    switch (type_) {
    case Int:
        return static_cast<double>(i_);
    case UInt:
        return static_cast<double>(u_);
    case Double:
        return d_;
    case String:
        return std::strtod(s_.c_str(), nullptr);
    default:
        return 0;
    }
}

RWDBDateTime RWDBValue::asDateTime() const
{
    if (type_ == DateTime)
        return dt_;
    if (type_ == String)
        return RWDBDateTime::fromText(s_);
    return RWDBDateTime();
}

std::string RWDBValue::traceText() const
{
    // Checked before the type, so even a NULL that is secret shows as "*****".
    if (secret_)
        return "*****";
    switch (type_) {
    case NoType:
        return "NULL";
    case String:
    case DateTime: {
        std::string out = "'";
        for (char c : asString()) {
            out += c;
            // Each quote is doubled as in an SQL literal: O'Brien becomes 'O''Brien'.
            if (c == '\'')
                out += '\'';
        }
        return out + "'";
    }
    default:
        return asString();
    }
}

bool RWDBValue::operator==(const RWDBValue& o) const
{
    // The types must match first, so Int 1 and UInt 1 are unequal; the secret flag is not
    // compared.
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case NoType:
        return true;
    case Int:
        return i_ == o.i_;
    case UInt:
        return u_ == o.u_;
    case Double:
        return d_ == o.d_;
    case String:
        return s_ == o.s_;
    case DateTime:
        return dt_ == o.dt_;
    }
    return false;
}
