/*
 * Turns korvagent's command line into AgentOptions, and turns a manager's options back into the
 * argument vector of one agent. parseOptions treats --agent, --trace and --deflate-blocks as lone
 * flags. Every other option takes the next argument as its value, and numbers are checked by
 * toLong against fixed ranges. The first bad option stops parsing with a message. agentArguments
 * always writes the settings an agent shares with its manager, and adds the log directory, test
 * counters and flags only when they are set.
 */
#include "agent/AgentOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts only a whole base-10 number that fills the text and lies within [low, high]. errno
// catches overflow of long, end == text catches an empty or non-numeric text, and *end catches
// trailing characters such as "12x". On failure value is left untouched; for example "70000" for
// --port fails the high bound.
bool toLong(const char* text, long low, long high, long* value)
{
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        return false;
    *value = v;
    return true;
}

} // namespace

bool parseOptions(int argc, char** argv, AgentOptions* o, std::string* error)
{
    // Options are read in order, so a repeated option overwrites its earlier value.
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--agent") {
            o->isAgent = true;
            continue;
        }
        if (name == "--trace") {
            o->trace = true;
            continue;
        }
        if (name == "--deflate-blocks") {
            o->deflateBlocks = true;
            continue;
        }
        // Every option not handled above needs a value, so an option last on the line fails here
        // even if it is unknown; a lone "--port" gives "option --port needs a value".
        if (i + 1 >= argc) {
            *error = "option " + name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        long number = 0;
        if (name == "--port") {
            // Each check uses the comma operator to set the error and return false in one
            // statement.
            if (!toLong(value, 0, 65535, &number))
                return *error = "--port takes 0 to 65535", false;
            o->port = int(number);
        } else if (name == "--database") {
            o->database = value;
        } else if (name == "--dbms") {
            o->dbms = value;
        } else if (name == "--log-dir") {
            o->logDir = value;
        } else if (name == "--block-bytes") {
            // Block size runs from 4096 bytes to 64 MiB (64 × 1024 × 1024 = 67108864), as the
            // message says.
            if (!toLong(value, 4096, 64L * 1024 * 1024, &number))
                return *error = "--block-bytes takes 4096 to 67108864", false;
            o->blockBytes = size_t(number);
        } else if (name == "--mmap-bytes") {
            if (!toLong(value, 0, kMaxMmapBytes, &number))
                return *error = "--mmap-bytes takes 0 to " + std::to_string(kMaxMmapBytes), false;
            o->mmapBytes = number;
        } else if (name == "--test-end-after-blocks") {
            if (!toLong(value, 0, 1000000000, &number))
                return *error = "--test-end-after-blocks takes a count", false;
            o->testEndAfterBlocks = int(number);
        } else if (name == "--test-end-after-checks") {
            if (!toLong(value, 0, 1000000000, &number))
                return *error = "--test-end-after-checks takes a count", false;
            o->testEndAfterChecks = int(number);
        } else if (name == "--test-sortnull") {
            o->testSortNull = value;
            if (o->testSortNull != "low" && o->testSortNull != "high" && o->testSortNull != "none")
                return *error = "--test-sortnull takes low, high or none", false;
        } else if (name == "--session") {
            o->session = value;
        } else if (name == "--bind-address") {
            o->bindAddress = value;
        } else if (name == "--report-fd") {
            // 1 << 20 caps the descriptor number at 1048576.
            if (!toLong(value, 0, 1 << 20, &number))
                return *error = "--report-fd takes a descriptor", false;
            o->reportFd = int(number);
        } else {
            *error = "unknown option " + name;
            return false;
        }
    }
    // Requirements are checked after the loop, so options may come in any order. Only a manager
    // needs --port, since an agent reports the port it got through its report descriptor.
    if (o->database.empty())
        return *error = "--database FILE is required", false;
    if (!o->isAgent && o->port < 0)
        return *error = "--port N is required", false;
    return true;
}

// argv[0] is the program path. Session, trace, bind address and report descriptor come from the
// caller, not from m, and the port is never passed on.
std::vector<std::string> agentArguments(const AgentOptions& m, const std::string& program, const std::string& session,
                                        bool trace, const std::string& bindAddress, int reportFd)
{
    std::vector<std::string> args = {program,           "--agent",
                                     "--database",      m.database,
                                     "--dbms",          m.dbms,
                                     "--session",       session,
                                     "--bind-address",  bindAddress,
                                     "--report-fd",     std::to_string(reportFd),
                                     "--block-bytes",   std::to_string(m.blockBytes),
                                     "--mmap-bytes",    std::to_string(m.mmapBytes),
                                     "--test-sortnull", m.testSortNull};
    if (!m.logDir.empty())
        args.insert(args.end(), {"--log-dir", m.logDir});
    // -1 means off, so only set counters are forwarded; a value of 0 is forwarded and makes the
    // agent end before its first block.
    if (m.testEndAfterBlocks >= 0)
        args.insert(args.end(), {"--test-end-after-blocks", std::to_string(m.testEndAfterBlocks)});
    if (m.testEndAfterChecks >= 0)
        args.insert(args.end(), {"--test-end-after-checks", std::to_string(m.testEndAfterChecks)});
    if (m.deflateBlocks)
        args.push_back("--deflate-blocks");
    if (trace)
        args.push_back("--trace");
    return args;
}
