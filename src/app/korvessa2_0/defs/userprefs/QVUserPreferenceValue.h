#pragma once
// The value of one user-preference setting: its text (decimal text for an
// integer setting) and whether the client marked it as the default. The flag
// is never stored: a loaded value is not a default.
#include <string>

class QVUserPreferenceValue {
public:
    QVUserPreferenceValue() = default;
    QVUserPreferenceValue(const std::string& value, bool isDefault) : value_(value), isDefault_(isDefault) { }

    const std::string& getValue() const { return value_; }
    bool isDefault() const { return isDefault_; }

private:
    std::string value_;
    bool isDefault_ = false;
};
