// Dynamic library loading: load a shared library by name and look up its entry
// points, with the system's error text on failure.
#pragma once

#include <cstddef>

// Error text buffers passed here hold at least this many bytes.
const size_t DLLUTL_ERROR_TEXT_SIZE = 512;

void* DLLUTL_loadLibrary(const char* fileName, char* errorText);
void* DLLUTL_getSymbol(void* module, const char* name, char* errorText);
void DLLUTL_getErrorText(char* errorText);
