#pragma once
// The free virtual memory of the process, as the resource sizing takes it.

#include <cstdint>

// Environment variable that replaces the measured figure (bytes), so that the
// sizing can be checked on any machine.
#define KORVESSA_AVAILABLE_MEMORY_ENV "KORVESSA_AVAILABLE_MEMORY"

// Bytes of virtual memory the process can still use: the memory the system can
// give (MemAvailable plus free swap) and, when an address-space limit is set,
// the room left under it; the smaller of the two. KORVESSA_AVAILABLE_MEMORY, a
// decimal byte count, replaces the measurement when it holds a valid number.
uint64_t measureAvailableVirtualMemory();

// The same figure without the override: the system's own report.
uint64_t systemAvailableVirtualMemory();

// Parses a KORVESSA_AVAILABLE_MEMORY value: decimal digits only, optional
// surrounding blanks, within 64 bits. False when the text is not such a number.
bool parseAvailableMemoryOverride(const char* text, uint64_t* bytes);
