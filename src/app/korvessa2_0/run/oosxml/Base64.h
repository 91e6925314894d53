#pragma once
// Base64 with the standard alphabet and padding (RFC 4648), without line
// breaks.
#include <cstddef>
#include <string>

// The base64 text of length bytes.
std::string base64Encode(const unsigned char* bytes, size_t length);
// Decodes a base64 text into a new buffer from malloc (release it with free)
// and passes the number of decoded bytes back in length. Four characters at a
// time; a group gives its second and third byte only when its third and fourth
// characters are present and not "="; a character outside the alphabet counts
// as 0. The buffer holds (text length / 4) * 3 + 3 bytes.
unsigned char* base64Decode(const std::string& text, size_t& length);
