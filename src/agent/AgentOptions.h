// Command-line options of korvagent. The manager takes them from its command
// line and passes them on to every agent it starts, with the agent's own
// (session, trace, bind address, report pipe) added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Above SQLite's usual cap (2 GiB - 64 KiB): the cap applies.
constexpr int64_t kMaxMmapBytes = int64_t(1) << 40;

struct AgentOptions {
    // Manager and agent
    std::string database;
    std::string dbms = "sarvex";
    std::string logDir;
    size_t blockBytes = 1024 * 1024;
    bool deflateBlocks = false; // row-hash frames deflated instead of stored
    // Bytes of the database file a row-hash query's connection reads through
    // a memory mapping (SQLite's mmap_size, capped by the library); 0 (the
    // default) reads with pread. Confirm lookups always read with pread.
    int64_t mmapBytes = 0;
    int testEndAfterBlocks = -1; // -1: off
    int testEndAfterChecks = -1; // -1: off
    std::string testSortNull = "low"; // "low", "high" or "none"
    // Manager
    int port = -1;
    // Agent (set by the manager)
    bool isAgent = false;
    std::string session;
    bool trace = false;
    std::string bindAddress;
    int reportFd = -1;
};

// Parses argv; false with error set on an unknown or malformed option.
bool parseOptions(int argc, char** argv, AgentOptions* options, std::string* error);

// The argument vector that starts an agent of this manager for one session.
std::vector<std::string> agentArguments(const AgentOptions& manager, const std::string& program,
                                        const std::string& session, bool trace, const std::string& bindAddress,
                                        int reportFd);
