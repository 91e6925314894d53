#pragma once

#include <cinttypes>
#include <cstdint>

// A handle: the table's key (insertion second) in the high 32 bits, the slot in
// the low 32 bits. All ones means "no handle".
constexpr uint64_t kNoHandle = ~static_cast<uint64_t>(0);

// printf formats of a handle and of an object address in log lines and messages.
#define KORV_HANDLE_FMT "0x%.16" PRIx64
#define KORV_PTR_FMT "0x%016" PRIxPTR

inline uint32_t handleSlot(uint64_t handle) {
  return static_cast<uint32_t>(handle & 0xFFFFFFFFu);
}

inline uint32_t handleKey(uint64_t handle) {
  return static_cast<uint32_t>(handle >> 32);
}

inline uint64_t makeHandle(uint32_t key, uint32_t slot) {
  return (static_cast<uint64_t>(key) << 32) | slot;
}

inline uintptr_t ptrArg(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}
