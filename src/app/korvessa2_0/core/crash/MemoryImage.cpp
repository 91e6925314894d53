/*
 * Tells where the system will put this process's core file and lets one be written:
 * allowMemoryImage lifts the soft core limit, and currentMemoryImagePlace passes /proc's
 * core_pattern, core_uses_pid and program name to memoryImagePlace, which expands the pattern into
 * a readable place.
 */
#include "app/korvessa2_0/core/crash/MemoryImage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace {

// An unreadable file gives an empty line, which later reads as pattern "core" or as core_uses_pid
// off.
std::string firstLineOf(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

bool allowMemoryImage()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_CORE, &limit) != 0)
        return false;
    // The result of setrlimit is not checked; reading the limit back makes the return reflect what
    // actually took effect.
    if (limit.rlim_cur != limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);
        getrlimit(RLIMIT_CORE, &limit);
    }
    return limit.rlim_cur != 0;
}

std::string memoryImagePlace(const std::string& corePattern, bool coreUsesPid, pid_t pid,
                             const std::string& programName)
{
    if (!corePattern.empty() && corePattern[0] == '|')
        return "handed to the system's crash handler (" + corePattern + ")";
    const std::string pattern = corePattern.empty() ? "core" : corePattern;
    std::string name;
    bool namesPid = false;
    // Example: "core.%e.%p" with pid 4711 and program "korvessa" gives "core.korvessa.4711"; a '%'
    // that ends the pattern is copied as is.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            name += pattern[i];
            continue;
        }
        const char specifier = pattern[++i];
        if (specifier == 'p' || specifier == 'P') {
            name += std::to_string(pid);
            namesPid = true;
        } else if (specifier == 'e') {
            name += programName;
        } else if (specifier == '%') {
            name += '%';
        } else {
            name += '%';
            name += specifier;
        }
    }
    // The kernel adds ".pid" for core_uses_pid only when the pattern names no pid.
    if (coreUsesPid && !namesPid)
        name += "." + std::to_string(pid);
    // name cannot be empty here: the pattern is at least "core", and each of its characters adds
    // output.
    if (name[0] == '/')
        return name;
    return name + " in the current directory";
}

std::string currentMemoryImagePlace()
{
    return memoryImagePlace(firstLineOf("/proc/sys/kernel/core_pattern"),
                            firstLineOf("/proc/sys/kernel/core_uses_pid") == "1", getpid(),
                            firstLineOf("/proc/self/comm"));
}
