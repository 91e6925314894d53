#pragma once

#include <cinttypes>
#include <cstdint>

// A handle: the table's key (insertion second, strictly increasing) in the high
// 32 bits, 16 random bits, and the slot in the low 16 bits. Handles are bearer
// credentials of clients: the random bits keep a live one from being guessed
// from the time and a slot number. All ones means "no handle".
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

inline uint32_t handleKey(uint64_t handle)
{
    return static_cast<uint32_t>(handle >> 32);
}

inline uint16_t handleRandom(uint64_t handle)
{
    return static_cast<uint16_t>((handle >> 16) & 0xFFFFu);
}

inline uint64_t makeHandle(uint32_t key, uint32_t slot, uint16_t random)
{
    return (static_cast<uint64_t>(key) << 32) | (static_cast<uint64_t>(random) << 16) | (slot & 0xFFFFu);
}

inline uintptr_t ptrArg(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
