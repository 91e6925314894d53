/*
 * Measures the bytes of virtual memory the process may still use from the system's and the
 * process's kilobyte figures and its address-space limit, unless a strictly parsed environment
 * value replaces the measurement.
 */
#include "app/korvessa2_0/core/config/AvailableMemory.h"

#include <sys/resource.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/ProcFigures.h"

namespace {

// A figure in bytes of the machine or of this process; false when absent.
bool systemBytes(const char* name, uint64_t* bytes)
{
    uint64_t kilobytes = 0;
    if (!readSystemMemoryFigure(name, &kilobytes))
        return false;
    *bytes = kilobytes * 1024ULL;
    return true;
}

bool processBytes(const char* name, uint64_t* bytes)
{
    uint64_t kilobytes = 0;
    if (!readProcessStatusFigure(name, &kilobytes))
        return false;
    *bytes = kilobytes * 1024ULL;
    return true;
}

} // namespace

bool parseAvailableMemoryOverride(const char* text, uint64_t* bytes)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    // Requiring a digit first rejects a sign, which strtoull would otherwise accept and negate,
    // and an empty or blank text.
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
    // Without MemAvailable the free figure stands in; without either, only free swap counts.
    if (!systemBytes("MemAvailable", &avail))
        systemBytes("MemFree", &avail);
    uint64_t swapFree = 0;
    if (systemBytes("SwapFree", &swapFree))
        avail += swapFree;

    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        uint64_t used = 0;
        processBytes("VmSize", &used);
        // Example: a 2 GB limit with 1.5 GB already mapped leaves 0.5 GB, which replaces a larger
        // system figure; a process already over its limit gets 0.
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
