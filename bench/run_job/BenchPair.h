#pragma once
// The generated pair of SQLite databases of the run benchmark: table T
// (ID INTEGER PRIMARY KEY, A INTEGER, B TEXT, C REAL) of `rows` keys in the
// source; a given share of the keys, spread evenly (by default every 1000th),
// differs in the target, in turn changed, missing from the target and extra
// in the target (absent from the source). B holds a short text, or one of a
// given length.
#include <cstdint>
#include <string>

struct BenchPair {
    std::string source;
    std::string target;
    // What a comparison must find.
    uint64_t changed = 0; // updates
    uint64_t missing = 0; // inserts: in the source only
    uint64_t extra = 0; // deletes: in the target only
    uint64_t keys = 0; // keys of both sides together

    // Makes the pair under `dir`, or reuses one made before (complete files
    // are marked by a ".done" file); `perMillion` keys in a million differ;
    // B is `textBytes` long (0: a short text of its own length). False, with
    // a message, on failure.
    bool makeOrReuse(const std::string& dir, uint64_t rows, uint64_t perMillion, uint32_t textBytes,
                     std::string& error);
};

// Wall and CPU seconds of a measured program or scan; negative on failure.
struct Timing {
    double seconds = -1;
    double cpuSeconds = -1;
};

// Wall and CPU seconds of a bare read of every row of T in key order with this SQLite
// library (each column taken), or a negative value on failure.
Timing scanTiming(const std::string& database);
// Wall and CPU seconds of `sqldiff source target` with its output
// discarded; negative when it cannot be run.
Timing sqldiffTiming(const std::string& source, const std::string& target);
