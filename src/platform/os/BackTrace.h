#pragma once
#include <cstdint>
#include <string>

// Back traces of the calling thread: capture the return addresses, then turn
// them into names, from the program's debug information (function, source
// file and line) and from the dynamic symbol tables (module, exported symbol).
//
// Two ways to write them out:
// - symbolizeFrame() for normal code: demangled names, allocates.
// - writeFramesSafely() for a signal handler: no allocation, no lock, only
//   write(2) on a descriptor; names stay as the symbol tables spell them.
// Call prepareBackTraces() once outside any handler first: it loads the
// unwinder and reads the debug information, which the safe path cannot do.

// Fills frames with up to maximum return addresses, innermost first (this
// function's own caller first); returns how many. Async-signal-safe after
// prepareBackTraces().
int captureFrames(void** frames, int maximum);

struct FrameSymbol {
    std::string function; // from the debug information, else the dynamic symbol; demangled
    std::string file; // source file, empty when unknown
    int line = 0;
    std::string module; // the program or shared library holding the address
    std::string dynamicSymbol; // the exported symbol around the address, demangled
    uintptr_t dynamicSymbolStart = 0;
};

// Names of a code address. A return address points after its call: pass
// pc - 1 for every frame but the innermost to name the call itself. Without
// readDebugInfo only the dynamic symbol tables are asked (module and exported
// symbol): cheap, but function, file and line stay as far as they tell.
FrameSymbol symbolizeFrame(uintptr_t pc, bool readDebugInfo = true);

// Writes one line per frame, "  0x<16 hex digits> <function> at <file>(<line>)",
// with "-- ??? () --" and "-- unknown file name --" for what is unknown.
void writeFramesSafely(int fd, void* const* frames, int count);

void prepareBackTraces();
