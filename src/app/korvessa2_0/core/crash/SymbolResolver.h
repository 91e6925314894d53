#pragma once
#include <cstdint>
#include <string>

// Function name, source file and line of a code address, from the program's
// debug information. Unknown parts come back empty and 0.
struct SymbolInfo {
    std::string function;
    std::string file;
    int line = 0;
};

SymbolInfo resolveSymbol(uintptr_t pc);
