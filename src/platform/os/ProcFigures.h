#pragma once
#include <cstdint>
#include <string>

// Figures the kernel publishes as lines "Name:   value kB" (/proc/meminfo for
// the machine, /proc/self/status for this process), read in one place.

// The figure of the line named name in a text of such lines, in kilobytes;
// false when no line has that name or its value is not a number. The unit is
// taken as written: every figure these files give in kilobytes says "kB".
bool findKilobyteFigure(const std::string& text, const char* name, uint64_t* kilobytes);

// The machine's memory figures: "MemAvailable", "MemFree", "SwapFree" and the rest.
bool readSystemMemoryFigure(const char* name, uint64_t* kilobytes);

// This process's figures: "VmSize", "VmRSS", "VmData" and the rest.
bool readProcessStatusFigure(const char* name, uint64_t* kilobytes);
