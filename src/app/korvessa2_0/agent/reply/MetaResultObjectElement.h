#pragma once
// One attribute of an item of a list reply: its element id (1 index type,
// 2 index column, 3 datatype, 4 datatype number, 5 alternate key, 6 table
// type, 7 large-object flag, 8 precision, 9 scale, 10 timezone, 11 comparison
// format, 12 old datatype) and its text.
#include <cstdint>
#include <string>
#include <utility>

class MetaResultObjectElement {
public:
    MetaResultObjectElement(int32_t kind, std::string value) : kind_(kind), value_(std::move(value)) { }

    // The element id.
    int32_t getKind() const { return kind_; }
    const std::string& getValue() const { return value_; }
    // The value when the whole of it is a decimal number that fits 32 bits,
    // else -1.
    int32_t getIntValue() const;

    // Whether text is a decimal number: base 10, all of it, within 32 bits.
    static bool isDecimal(const char* text, int32_t* value);

private:
    int32_t kind_;
    std::string value_;
};
