#pragma once
// Text forms of the out-of-sync XML export.
#include <string>

// The text with "&", "<", ">", "'" and '"' replaced by their entities, as an
// attribute value between double quotes needs it.
std::string escapeAttribute(const std::string& text);
// Appends the bytes so escaped to out.
void appendEscaped(std::string& out, const unsigned char* bytes, int length);
// Whether every byte is printable in the default locale (0x20 to 0x7E).
bool isPrintableText(const unsigned char* bytes, int length);
