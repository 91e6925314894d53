// The byte work of encoding rows, without a library call per value: copies
// of the few bytes most values hold, big-endian stores, and the decimal text
// of integers.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sizes up to 32 with two overlapping moves, longer ones by memcpy.
inline void copyBytes(void* to, const void* from, size_t n)
{
    char* d = static_cast<char*>(to);
    const char* s = static_cast<const char*>(from);
    if (n > 32) {
        memcpy(d, s, n);
    } else if (n >= 16) {
        char head[16], tail[16];
        memcpy(head, s, 16);
        memcpy(tail, s + n - 16, 16);
        memcpy(d, head, 16);
        memcpy(d + n - 16, tail, 16);
    } else if (n >= 8) {
        uint64_t head, tail;
        memcpy(&head, s, 8);
        memcpy(&tail, s + n - 8, 8);
        memcpy(d, &head, 8);
        memcpy(d + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        memcpy(&head, s, 4);
        memcpy(&tail, s + n - 4, 4);
        memcpy(d, &head, 4);
        memcpy(d + n - 4, &tail, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n >> 1] = s[n >> 1];
        d[n - 1] = s[n - 1];
    }
}

// v as 2, 4 or 8 big-endian bytes at p.
inline void putBigEndian16(void* p, uint16_t v)
{
    v = __builtin_bswap16(v);
    memcpy(p, &v, 2);
}

inline void putBigEndian32(void* p, uint32_t v)
{
    v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

inline void putBigEndian64(void* p, uint64_t v)
{
    v = __builtin_bswap64(v);
    memcpy(p, &v, 8);
}

namespace fastbytes {

// The 8 digits of v (below 10^8), leading zeros included, as values 0-9 in
// one word whose bytes in memory are the digits in order. Built in a
// register, lanes at a time: two lanes of four digits split into four of two,
// then eight of one, each split a multiply and a shift (exact for these
// ranges) instead of a division.
inline uint64_t eightDigitValues(uint32_t v)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are laid out for a little-endian word");
    const uint64_t fours = uint64_t(v / 10000) | uint64_t(v % 10000) << 32;
    const uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007FULL; // x / 100 for x < 10^4
    const uint64_t twos = hundreds | (fours - hundreds * 100) << 16;
    const uint64_t tens = ((twos * 103) >> 10) & 0x000F000F000F000FULL; // x / 10 for x < 100
    return tens | (twos - tens * 10) << 8;
}

// v (below 10^8) as exactly 8 digits, leading zeros included.
inline void writeEightDigits(char* out, uint32_t v)
{
    const uint64_t word = eightDigitValues(v) | 0x3030303030303030ULL;
    memcpy(out, &word, 8);
}

// v (below 10^8) without leading zeros at p; answers its end. Stores 8 bytes
// whatever the digits: p must have room for 8.
inline char* writeUpToEightDigits(char* p, uint32_t v)
{
    const uint64_t digits = eightDigitValues(v);
    // Leading zeros are the low zero bytes; the last digit always stays.
    const unsigned zeros = unsigned(__builtin_ctzll(digits | uint64_t(1) << 56)) / 8;
    const uint64_t word = (digits | 0x3030303030303030ULL) >> (8 * zeros);
    memcpy(p, &word, 8);
    return p + 8 - zeros;
}

} // namespace fastbytes

// The decimal text of value at p, exactly as std::to_chars writes it (at most
// 20 bytes; scratch stores past the text stay within those 20); answers its
// end. Values below 10^16 in 32-bit steps, larger ones by std::to_chars.
inline char* writeDecimal(char* p, int64_t value)
{
    uint64_t u = uint64_t(value);
    if (value < 0) {
        *p++ = '-';
        u = 0 - u;
    }
    if (u < 100000000)
        return fastbytes::writeUpToEightDigits(p, uint32_t(u));
    if (u < 10000000000000000ULL) {
        p = fastbytes::writeUpToEightDigits(p, uint32_t(u / 100000000));
        fastbytes::writeEightDigits(p, uint32_t(u % 100000000));
        return p + 8;
    }
    return std::to_chars(p, p + 20, u).ptr;
}
