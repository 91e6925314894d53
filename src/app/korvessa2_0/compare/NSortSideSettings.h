#pragma once
// What one side's sort takes from the run's settings, made afresh for each use.
#include <cstdint>
#include <string>
#include <vector>

class SessionParams;

struct NSortSideSettings {
    int32_t memory = 0; // megabytes, the same for both sides
    int32_t threads = 0; // read, not used: the library picks its own
    std::vector<std::string> directories;

    // side 0 source, 1 target.
    static NSortSideSettings make(const SessionParams& params, int side);
};

// Splits a temporary-directory setting at every ";": an empty setting gives
// none, a separator at the very end adds no empty piece, and an empty piece
// between two separators stays in the list.
std::vector<std::string> splitTempDirectories(const std::string& setting);
