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

// ---- legacy output -----------------------------------------------------------
// printf-style reports to the console, the error log (qvserr.log, or the file
// named by QVSERRLOG) and the event log (syslog). Severities: 0 console only,
// 1 information, 2 warning, 3 error.

int qvInfoNoLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int qvInfo(int messageNumber, const char* format, ...) __attribute__((format(printf, 2, 3)));
int qvWarn(int messageNumber, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reports only: the process goes on.
int qvFatalError(int messageNumber, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A finished text under a text id (class, hyphen, code) instead of a number.
int qvInfoWithId(const char* id, const char* text);
int qvWarnWithId(const char* id, const char* text);
int qvFatalErrorWithId(const char* id, const char* text);

void qvOutputMessage(const char* text, int messageNumber, const char* id, int severity);
void output_evt(int messageNumber, const char* id, char* text, int severity);
// Removes trailing blanks and line feeds (the first character stays), then one
// trailing period; changes the text in place and returns it.
char* qvNormalizeMsg(char* text);

// Reports a fatal error and, with the default action 2, ends the process with
// status 1; action 1 aborts at once; any other action is returned.
int processFatalError(const char* text, int messageNumber);
[[noreturn]] void qvHangForDebugger();

typedef void (*qvIDLFatalErrorRoutine)(const char* text);
typedef void (*qvFatalErrorHookRoutine)();

void qvSetFatalErrorAction(int action);
void qvSetIDLFatalErrorCallback(qvIDLFatalErrorRoutine routine);
void qvSetFatalErrorHook(qvFatalErrorHookRoutine routine);

enum { BOOL_TEST = 1, BOOL_SET = 2, BOOL_CLEAR = 3 };
bool qvDebugOnFatalError(int action);
bool qvSwitchTraceOnFatalError(int action);
bool qvSwitchDumpOnFatalError(int action);
