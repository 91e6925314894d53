#pragma once

#include <cinttypes>
#include <cstdint>

// A handle: 48 random bits from the kernel's random source in the high bits
// and the table slot in the low 16 bits. Handles are bearer credentials of
// clients: with the slot known, a guess is right once in 2^48 tries, so a
// client trying a hundred thousand handles a second for a year (about 2^41.5
// tries) hits a live one with odds of about 1 in 90. The table key (insertion
// second) stays on the object but is not part of the value. All ones means
// "no handle"; no table issues it.
constexpr uint64_t kNoHandle = ~static_cast<uint64_t>(0);

// printf formats of a handle and of an object address in log lines and messages.
#define KORV_HANDLE_FMT "0x%.16" PRIx64
#define KORV_PTR_FMT "0x%016" PRIxPTR

// Tables hold at most this many slots, so that a slot fits the low 16 bits.
constexpr int32_t kMaxHandleTableSize = 65536;

inline uint32_t handleSlot(uint64_t handle)
{
    return static_cast<uint32_t>(handle & 0xFFFFu);
}

constexpr int kHandleRandomBits = 48;

inline uint64_t handleRandom(uint64_t handle)
{
    return handle >> 16;
}

inline uint64_t makeHandle(uint32_t slot, uint64_t random)
{
    return (random << 16) | (slot & 0xFFFFu);
}

inline uintptr_t ptrArg(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
