/*
 * Maps a code address to function, file and line: libbacktrace's debug information first, then
 * dladdr's dynamic symbol name when no function was found, and the C++ name is demangled last.
 */
#include "app/korvessa2_0/core/crash/SymbolResolver.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace {

void ignoreError(void*, const char*, int) {}

backtrace_state* state()
{
    // Created once; libbacktrace keeps it for the life of the process.
    static backtrace_state* theState = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    return theState;
}

// Returning 1 makes backtrace_pcinfo stop after this first report; fields already filled are kept.
int takeFirstFrame(void* data, uintptr_t, const char* file, int line, const char* function)
{
    SymbolInfo* info = static_cast<SymbolInfo*>(data);
    if (function && info->function.empty())
        info->function = function;
    if (file && info->file.empty()) {
        info->file = file;
        info->line = line;
    }
    return 1;
}

std::string demangle(const char* name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that does not demangle, such as a plain C name, comes back unchanged.
    if (status != 0 || !plain)
        return name;
    std::string text(plain);
    free(plain);
    return text;
}

} // namespace

SymbolInfo resolveSymbol(uintptr_t pc)
{
    SymbolInfo info;
    if (backtrace_state* s = state())
        backtrace_pcinfo(s, pc, takeFirstFrame, ignoreError, &info);
    if (info.function.empty()) {
        // No debug information (a system library): fall back on its dynamic symbols.
        Dl_info dl;
        // dladdr gives no file or line, so those stay empty and 0.
        if (dladdr(reinterpret_cast<void*>(pc), &dl) && dl.dli_sname)
            info.function = dl.dli_sname;
    }
    if (!info.function.empty())
        info.function = demangle(info.function.c_str());
    return info;
}
