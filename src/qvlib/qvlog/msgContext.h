#pragma once

#include <cstdint>

// The process-wide error context of the company library.
class CErrorContext {
public:
    // The process-wide error context, created on first use.
    static CErrorContext* GetErrorContext();

    // The operating system's text for an error code (0: the calling thread's
    // last error), without trailing blanks and line ends; empty when the
    // system has no text for the code. The text stays valid on the calling
    // thread until its next call.
    const char* GetOSErrorText(uint32_t code);
};
