/*
 * Captures return addresses with backtrace() and names them in two ways. symbolizeFrame builds
 * std::string results from libbacktrace debug information and dladdr. writeFramesSafely formats
 * each frame into a fixed SafeLine buffer and sends it with write(2). Both share one libbacktrace
 * state, created lazily by debugInfo. prepareBackTraces creates that state and forces the first
 * loads, so a later call from a signal handler finds them ready.
 */
#include "platform/os/BackTrace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Errors from libbacktrace are dropped; a failed lookup just leaves the fields empty.
void ignoreError(void*, const char*, int)
{ }

// libbacktrace reads the debug information on first use and keeps it for the
// life of the process; with threads enabled its lookups are safe from any
// thread and, once the information is read, from a signal handler.
backtrace_state* debugInfo()
{
    // May be null when libbacktrace cannot create a state; every caller checks for that.
    static backtrace_state* const state = backtrace_create_state(nullptr, 1, ignoreError, nullptr);
    return state;
}

std::string demangle(const char* name)
{
    int status = 0;
    // The result is malloc'ed; a name that is not mangled, such as main, gives a nonzero status
    // and is returned unchanged.
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !plain)
        return name;
    std::string text(plain);
    std::free(plain);
    return text;
}

int takeFirstLocation(void* data, uintptr_t, const char* file, int line, const char* function)
{
    FrameSymbol* symbol = static_cast<FrameSymbol*>(data);
    if (function && symbol->function.empty())
        symbol->function = function;
    if (file && symbol->file.empty()) {
        symbol->file = file;
        symbol->line = line;
    }
    // Returning 1 stops libbacktrace after this first location.
    return 1;
}

// ---- the signal-safe path: fixed buffers, write(2) only ----

struct SafeLocation {
    // The pointers are kept, not copied, so nothing is allocated.
    const char* function = nullptr;
    const char* file = nullptr;
    int line = 0;
};

int takeSafeLocation(void* data, uintptr_t, const char* file, int line, const char* function)
{
    SafeLocation* location = static_cast<SafeLocation*>(data);
    if (function && !location->function)
        location->function = function;
    if (file && !location->file) {
        location->file = file;
        location->line = line;
    }
    return 1;
}

void takeSafeSymbol(void* data, uintptr_t, const char* name, uintptr_t, uintptr_t)
{
    SafeLocation* location = static_cast<SafeLocation*>(data);
    // The symbol-table name is used only when the debug information gave no function.
    if (name && !location->function)
        location->function = name;
}

class SafeLine {
public:
    void text(const char* s)
    {
        // Text past the 1024-byte buffer is cut off; the shortened line is still written.
        while (s && *s && used_ < sizeof buffer_)
            buffer_[used_++] = *s++;
    }
    void hex16(uint64_t value)
    {
        static const char digits[] = "0123456789abcdef";
        char out[16];
        // Always 16 zero-padded digits filled from the right: 0x4010a0 gives 00000000004010a0.
        for (int i = 15; i >= 0; --i, value >>= 4)
            out[i] = digits[value & 0xf];
        for (char c : out)
            put(c);
    }
    void decimal(int value)
    {
        char out[12];
        int n = 0;
        // Negating in unsigned long avoids int overflow: -2147483648 becomes 2147483648, ten
        // digits, which fits in out.
        unsigned long magnitude =
            value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            out[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude && n < 11);
        if (value < 0)
            put('-');
        while (n > 0)
            put(out[--n]);
    }
    void writeTo(int fd)
    {
        size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd, buffer_ + done, used_ - done);
            // A failed or empty write gives up on the rest of the line.
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

private:
    void put(char c)
    {
        if (used_ < sizeof buffer_)
            buffer_[used_++] = c;
    }
    char buffer_[1024];
    size_t used_ = 0;
};

} // namespace

// noinline keeps this function's own frame, so skipping all[0] drops exactly this function.
__attribute__((noinline)) int captureFrames(void** frames, int maximum)
{
    if (maximum <= 0)
        return 0;
    void* all[256];
    // One extra slot holds this frame, capped at the local array: maximum 10 asks for 11, while
    // maximum 300 asks for 256 and so yields at most 255.
    const int wanted = maximum + 1 < 256 ? maximum + 1 : 256;
    const int count = backtrace(all, wanted);
    // Leave out this function's own frame.
    int stored = 0;
    for (int i = 1; i < count && stored < maximum; ++i)
        frames[stored++] = all[i];
    return stored;
}

FrameSymbol symbolizeFrame(uintptr_t pc, bool readDebugInfo)
{
    FrameSymbol symbol;
    // Without readDebugInfo the state is never created, so no debug information is read.
    backtrace_state* state = readDebugInfo ? debugInfo() : nullptr;
    if (state)
        backtrace_pcinfo(state, pc, takeFirstLocation, ignoreError, &symbol);
    Dl_info dl;
    std::memset(&dl, 0, sizeof dl);
    // dladdr returns 0 when the address lies in no loaded object, leaving module and dynamic
    // symbol empty.
    if (dladdr(reinterpret_cast<void*>(pc), &dl) != 0) {
        if (dl.dli_fname)
            symbol.module = dl.dli_fname;
        if (dl.dli_sname) {
            symbol.dynamicSymbol = demangle(dl.dli_sname);
            symbol.dynamicSymbolStart = reinterpret_cast<uintptr_t>(dl.dli_saddr);
        }
    }
    // No debug information (a system library): fall back on its dynamic symbols.
    if (symbol.function.empty())
        symbol.function = symbol.dynamicSymbol;
    else
        symbol.function = demangle(symbol.function.c_str());
    return symbol;
}

void writeFramesSafely(int fd, void* const* frames, int count)
{
    backtrace_state* state = debugInfo();
    for (int i = 0; i < count; ++i) {
        const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
        // Every frame after the innermost is a return address, so pc - 1 names the call itself.
        const uintptr_t lookup = i == 0 ? pc : pc - 1;
        SafeLocation location;
        if (state) {
            // Names stay raw and mangled here, since demangling would allocate.
            backtrace_pcinfo(state, lookup, takeSafeLocation, ignoreError, &location);
            if (!location.function)
                backtrace_syminfo(state, lookup, takeSafeSymbol, ignoreError, &location);
        }
        SafeLine line;
        line.text("  0x");
        line.hex16(pc);
        line.text(" ");
        line.text(location.function ? location.function : "-- ??? () --");
        line.text(" at ");
        line.text(location.file ? location.file : "-- unknown file name --");
        line.text("(");
        line.decimal(location.line);
        line.text(")\n");
        line.writeTo(fd);
    }
}

void prepareBackTraces()
{
    // The first backtrace() loads the unwinder (and may allocate).
    void* frames[4];
    const int count = captureFrames(frames, 4);
    // Reads the program's debug information and symbol table now.
    if (backtrace_state* state = debugInfo()) {
        SafeLocation location;
        // frames[0] is an address inside prepareBackTraces, so the lookup touches the program's
        // own debug information; its answer is thrown away.
        const uintptr_t here = count > 0 ? reinterpret_cast<uintptr_t>(frames[0]) : 0;
        backtrace_pcinfo(state, here, takeSafeLocation, ignoreError, &location);
        backtrace_syminfo(state, here, takeSafeSymbol, ignoreError, &location);
    }
}
