#pragma once

#include <cstdint>

// A routine that takes over a library text: message number, severity, text.
typedef void (*qvEventCallbackRoutine)(int messageNumber, int severity, const char* text);
// The routine called by every fatal error of the library: message number, text.
typedef void (*qvFatalErrorRoutine)(int messageNumber, const char* text);

// The process-wide record through which a program takes over the library's
// printed information, warnings and fatal errors.
struct qvEventCallbacks {
    qvEventCallbackRoutine eventCallback;
    qvEventCallbackRoutine warningCallback;
    qvEventCallbackRoutine fatalCallback;
    int32_t reserved1;
    int32_t reserved2;
    int32_t reserved3;
    // Non-zero: the library's own output still follows eventCallback.
    int32_t continueAfterCallback;
};

qvEventCallbacks* qvGetEventCallback();
void qvSetFatalErrorCallback(qvFatalErrorRoutine routine);
