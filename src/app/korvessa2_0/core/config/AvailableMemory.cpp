#include "app/korvessa2_0/core/config/AvailableMemory.h"

#include <sys/resource.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads "Name:   value kB" lines of a /proc file; returns false when absent.
bool readProcKb(const char* path, const char* name, uint64_t* bytes)
{
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char line[256];
    size_t nameLen = std::strlen(name);
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, nameLen) == 0 && line[nameLen] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + nameLen + 1, "%llu", &kb) == 1) {
                *bytes = kb * 1024ULL;
                found = true;
            }
            break;
        }
    }
    std::fclose(f);
    return found;
}

} // namespace

bool parseAvailableMemoryOverride(const char* text, uint64_t* bytes)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    *bytes = v;
    return true;
}

uint64_t systemAvailableVirtualMemory()
{
    uint64_t avail = 0;
    if (!readProcKb("/proc/meminfo", "MemAvailable", &avail))
        readProcKb("/proc/meminfo", "MemFree", &avail);
    uint64_t swapFree = 0;
    if (readProcKb("/proc/meminfo", "SwapFree", &swapFree))
        avail += swapFree;

    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        uint64_t used = 0;
        readProcKb("/proc/self/status", "VmSize", &used);
        uint64_t room = rl.rlim_cur > used ? static_cast<uint64_t>(rl.rlim_cur) - used : 0;
        if (room < avail)
            avail = room;
    }
    return avail;
}

uint64_t measureAvailableVirtualMemory()
{
    uint64_t bytes = 0;
    if (parseAvailableMemoryOverride(std::getenv(KORVESSA_AVAILABLE_MEMORY_ENV), &bytes))
        return bytes;
    return systemAvailableVirtualMemory();
}
