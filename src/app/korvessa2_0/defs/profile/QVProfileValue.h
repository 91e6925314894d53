#pragma once
// The value of one profile setting: its text (decimal text for an integer
// setting) and whether it was inherited from a base profile by a load.
#include <cstdint>
#include <string>

class QVProfileValue {
public:
    QVProfileValue() = default;
    QVProfileValue(const std::string& value, bool defaultFlag) : value_(value), defaultFlag_(defaultFlag) { }

    std::string getValue() const { return value_; }
    bool isDefault() const { return defaultFlag_; }
    // The text as atoi reads it; what the repository stores for an integer setting.
    int32_t getIntValue() const;

private:
    std::string value_;
    bool defaultFlag_ = false;
};
