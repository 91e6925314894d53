#pragma once
// Shared helpers of the configuration tests: a scratch directory, files in it,
// and a fixed free-memory figure for the sizing.

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"

// Sets the free-memory override for the lifetime of the object.
class MemoryOverride {
public:
    explicit MemoryOverride(uint64_t bytes);
    ~MemoryOverride();
};

const uint64_t TWO_GB = 2147483648ULL;

// Reads a configuration text through -c with the given free memory.
std::unique_ptr<ServerConfig> readConfig(const TempDir& dir, const std::string& text, bool* ok,
                                         uint64_t freeBytes = TWO_GB);

// The log of the test process: a file that the program-wide logger writes to.
// A mark taken before an action lets the test read the entries it wrote.
struct LogEntry {
    std::string kind; // "INFO", "ERROR" or "WARNING"
    std::string text;
};
size_t logMark();
std::vector<LogEntry> logSince(size_t mark);
std::vector<std::string> logTextsSince(size_t mark);
