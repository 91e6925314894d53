/*
 * Encodes bytes as base64 text three bytes at a time, padding a last group of one or two bytes
 * with "=", and decodes text back four characters at a time into a malloc buffer. sextet is the
 * inverse of kAlphabet: a character's index in kAlphabet is the 6-bit value sextet answers for it.
 */
#include "app/korvessa2_0/run/oosxml/Base64.h"

#include <cstdlib>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return unsigned(c - 'A');
    if (c >= 'a' && c <= 'z')
        return unsigned(c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return unsigned(c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

} // namespace

std::string base64Encode(const unsigned char* bytes, size_t length)
{
    std::string text;
    // Each started group of three bytes becomes four characters, so this is the exact output size;
    // for example, 4 bytes reserve (6 / 3) * 4 = 8.
    text.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // The three bytes form a 24-bit group, and the four characters take its bits 23-18, 17-12,
        // 11-6 and 5-0.
        const unsigned group = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    if (length - i == 2) {
        const unsigned group = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8;
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += '=';
    } else if (length - i == 1) {
        const unsigned group = unsigned(bytes[i]) << 16;
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += "==";
    }
    return text;
}

unsigned char* base64Decode(const std::string& text, size_t& length)
{
    // Every full group of four characters yields at most three bytes, and a trailing group of one
    // to three characters yields at most two more; the extra 3 covers that. On a failed
    // allocation, length stays 0.
    unsigned char* out = static_cast<unsigned char*>(std::malloc(text.size() / 4 * 3 + 3));
    length = 0;
    if (out == nullptr)
        return nullptr;
    for (size_t i = 0; i < text.size(); i += 4) {
        const size_t left = text.size() - i;
        // A group whose third or fourth character is missing or "=" gives fewer bytes. For
        // example, "TWE=" has a third character but no fourth, so the group is 0x4D6100 and gives
        // the bytes 0x4D and 0x61.
        const bool third = left > 2 && text[i + 2] != '=';
        const bool fourth = left > 3 && text[i + 3] != '=';
        const unsigned group = sextet(text[i]) << 18 | (left > 1 ? sextet(text[i + 1]) : 0u) << 12 |
                               (third ? sextet(text[i + 2]) : 0u) << 6 | (fourth ? sextet(text[i + 3]) : 0u);
        // The first byte is written for every group, even a group of one character.
        out[length++] = static_cast<unsigned char>(group >> 16);
        if (third)
            out[length++] = static_cast<unsigned char>((group >> 8) & 0xFF);
        if (fourth)
            out[length++] = static_cast<unsigned char>(group & 0xFF);
    }
    return out;
}
