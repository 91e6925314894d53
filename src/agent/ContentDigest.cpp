/*
 * Sums 128-bit XXH3 row hashes modulo 2^128, so add and merge give the same digest in any order.
 * changeId prints the row count, then the high and low halves as 32 hex digits.
 */
#include "agent/ContentDigest.h"

#include <cinttypes>
#include <cstdio>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

void addWithCarry(ContentDigest& d, uint64_t low, uint64_t high)
{
    const uint64_t sum = d.low + low;
    // A wrapped low half carries one into high.
    d.high += high + (sum < low ? 1 : 0);
    d.low = sum;
}

} // namespace

void ContentDigest::add(const void* image, size_t length)
{
    const XXH128_hash_t h = XXH3_128bits(image, length);
    addWithCarry(*this, h.low64, h.high64);
    ++rows;
}

void ContentDigest::merge(const ContentDigest& other)
{
    addWithCarry(*this, other.low, other.high);
    rows += other.rows;
}

std::string ContentDigest::changeId() const
{
    char text[64];
    snprintf(text, sizeof text, "v1-%" PRId64 "-%016" PRIx64 "%016" PRIx64, rows, high, low);
    return text;
}
