#pragma once
// One typed database value: NULL, signed or unsigned 64-bit integer, double,
// text or date-time. Bound to statements as a parameter and read back from
// result rows; the conversions never throw (a text that is no number reads as
// its leading digits, as atoi does). A value marked secret prints masked in
// statement traces.
#include <cstdint>
#include <string>

#include "platform/db/RWDBDateTime.h"

class RWDBValue {
public:
    enum ValueType { NoType, Int, UInt, Double, String, DateTime };

    RWDBValue() = default; // NULL
    RWDBValue(int v) : type_(Int), i_(v) { }
    RWDBValue(long v) : type_(Int), i_(v) { }
    RWDBValue(long long v) : type_(Int), i_(v) { }
    RWDBValue(unsigned v) : type_(UInt), u_(v) { }
    RWDBValue(unsigned long v) : type_(UInt), u_(v) { }
    RWDBValue(unsigned long long v) : type_(UInt), u_(v) { }
    RWDBValue(double v) : type_(Double), d_(v) { }
    RWDBValue(const char* v) : type_(String), s_(v ? v : "") { }
    RWDBValue(std::string v) : type_(String), s_(std::move(v)) { }
    RWDBValue(const RWDBDateTime& v); // an invalid date-time is NULL
    RWDBValue(const RWDateTime& v); // unset or null is NULL

    static RWDBValue null() { return RWDBValue(); }
    // The same value, printed as "*****" in traces.
    RWDBValue secret() const;

    ValueType type() const { return type_; }
    bool isNull() const { return type_ == NoType; }
    bool isSecret() const { return secret_; }

    std::string asString() const;
    int asInt() const { return static_cast<int>(asInt64()); }
    unsigned asUnsigned() const { return static_cast<unsigned>(asUnsigned64()); }
    long asLong() const { return static_cast<long>(asInt64()); }
    unsigned long asUnsignedLong() const { return static_cast<unsigned long>(asUnsigned64()); }
    int64_t asInt64() const;
    uint64_t asUnsigned64() const;
    double asDouble() const;
    RWDBDateTime asDateTime() const;

    // Literal form for traces: 'text' with quotes doubled, numbers, NULL.
    std::string traceText() const;

    bool operator==(const RWDBValue& o) const;

private:
    ValueType type_ = NoType;
    bool secret_ = false;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double d_ = 0;
    std::string s_;
    RWDBDateTime dt_;
};
