#pragma once
// The text of a big-endian IEEE 754 value as the out-of-sync XML export and
// the report's row dumps show it: "null" without bytes, "%g" of a 4-byte
// single (widened) or an 8-byte double, "NAN" for any other length; at most
// 99 characters.
#include <string>

std::string formatFloatValue(const unsigned char* bytes, int length);
