#pragma once
// Numbers given on the client's command line: the whole text, in decimal,
// octal (leading "0") or hexadecimal ("0x"), within the range of the field it
// fills. A refused text prints "Error reading number '<text>'" with no line
// end; the caller adds its own message.

#include <cstdint>

bool parseSignedNumber(const char* text, int& value);
bool parseUnsignedNumber(const char* text, uint32_t& value);
