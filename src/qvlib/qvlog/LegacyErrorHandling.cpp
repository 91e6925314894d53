/*
 * Formats the library's printf-style information, warnings and errors and routes each text through
 * qvOutputMessage. An installed event callback sees the text first and may stop it there; severity
 * 0 goes straight to the console, and other severities are normalised and passed to output_evt.
 * output_evt echoes a timestamped line to the console, appends a one-line record to the error log
 * opened on first use, and hands the same line to qvReportEvent. processFatalError runs the fatal
 * path in a fixed order: debugger wait, abort, one-time IDL callback and hook, fatal callback,
 * abend record, then exit or return. Settings and callbacks are plain globals set by the qvSet
 * functions and read without locks.
 */
#include "qvlib/qvlog/LegacyErrorHandling.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>
#include <unistd.h>

#include "qvlib/qvapp/console.h"
#include "qvlib/qvstd/MultiThreading.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/numcnv.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timeutl.h"

namespace {

// The last field is continueAfterCallback, so by default the library's own output still follows an
// installed event callback.
qvEventCallbacks eventCallbacks = {nullptr, nullptr, nullptr, 0, 0, 0, 1};
qvFatalErrorRoutine fatalErrorCallback = nullptr;

} // namespace

qvEventCallbacks* qvGetEventCallback()
{
    return &eventCallbacks;
}

void qvSetFatalErrorCallback(qvFatalErrorRoutine routine)
{
    fatalErrorCallback = routine;
}

// ---- legacy output -----------------------------------------------------------

namespace {

const char* const kProductTitle = "Sarvex Amberfield Korvessa Server";

// 2 makes processFatalError end the process with status 1, 1 makes it abort, and any other value
// is returned to the caller.
int fatalErrorAction = 2;
qvIDLFatalErrorRoutine idlFatalErrorCallback = nullptr;
qvFatalErrorHookRoutine fatalErrorHook = nullptr;
// Set by the first processFatalError call, so the IDL callback and the hook run at most once per
// process.
bool firstFatalSeen = false;
bool debugOnFatalError = false;
bool traceOnFatalError = false;
bool dumpOnFatalError = false;

const size_t kFirstBuffer = 2048;
const size_t kLargeBuffer = 49152;
// Shared by formatAndOutput and outputWithId when heap allocation fails; each use is wrapped in
// qvMutexLock and qvMutexUnlock.
char emergencyBuffer[kLargeBuffer + 1];

// The error log: opened on first use, never retried after a failure.
std::once_flag errorLogOnce;
FILE* errorLog = nullptr;
std::mutex errorLogLock;

// Runs once through errorLogOnce. A failed open leaves errorLog null, so later records reach only
// the console and qvReportEvent.
void openErrorLog()
{
    const char* name = std::getenv("QVSERRLOG");
    if (!name)
        name = "qvserr.log";
    errorLog = std::fopen(name, "a");
    if (!errorLog) {
        int error = errno;
        qvConsolePrintf("\n*** Could not open error log %s (error %d,%s) ***\n", name, error, std::strerror(error));
    }
}

// Formats into the first buffer, else a heap buffer, else the emergency buffer
// under its lock; then hands the text to qvOutputMessage.
int formatAndOutput(int number, int severity, const char* format, va_list args)
{
    char first[kFirstBuffer];
    va_list copy;
    va_copy(copy, args);
    // A copy of the argument list is used here so that args stays unread for a second vsnprintf if
    // the text does not fit.
    int n = std::vsnprintf(first, sizeof(first), format, copy);
    va_end(copy);
    // Up to 2046 characters take the stack path. A 2047-character result, an empty result (n == 0)
    // or a negative result goes on to the 48 KiB heap buffer instead.
    if (n >= 1 && n <= static_cast<int>(kFirstBuffer) - 2) {
        qvOutputMessage(first, number, nullptr, severity);
        return 0;
    }
    char* heap = static_cast<char*>(std::malloc(kLargeBuffer + 1));
    if (heap) {
        std::vsnprintf(heap, kLargeBuffer + 1, format, args);
        qvOutputMessage(heap, number, nullptr, severity);
        std::free(heap);
        return 0;
    }
    qvMutexLock();
    std::vsnprintf(emergencyBuffer, sizeof(emergencyBuffer), format, args);
    qvOutputMessage(emergencyBuffer, number, nullptr, severity);
    qvMutexUnlock();
    return 0;
}

int outputWithId(const char* id, const char* text, int severity)
{
    // The copy gives qvOutputMessage its own buffer; a null text is sent as an empty string.
    char* copy = strdup(text ? text : "");
    if (!copy) {
        qvMutexLock();
        std::snprintf(emergencyBuffer, sizeof(emergencyBuffer), "%s", text ? text : "");
        qvOutputMessage(emergencyBuffer, 0, id, severity);
        qvMutexUnlock();
        return 0;
    }
    qvOutputMessage(copy, 0, id, severity);
    std::free(copy);
    return 0;
}

bool isQuietNumber(int number)
{
    // Messages with these numbers are kept off the console in output_evt but still reach the error
    // log and qvReportEvent.
    return number == 310 || number == 312 || number == 320 || number == 322 || number == 399;
}

bool switchOperation(bool& value, int action)
{
    // BOOL_TEST reports the current value. BOOL_SET and BOOL_CLEAR change it and return false, so
    // they do not report the old value.
    if (action == BOOL_TEST)
        return value;
    if (action == BOOL_SET) {
        value = true;
        return false;
    }
    if (action == BOOL_CLEAR) {
        value = false;
        return false;
    }
    TDEBUG_assert("(BOOL_TEST == action) || (BOOL_SET == action) || (BOOL_CLEAR == action )", __FILE__, __LINE__);
    return false;
}

} // namespace

int qvInfoNoLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndOutput(0, 0, format, args);
    va_end(args);
    return 0;
}

int qvInfo(int messageNumber, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndOutput(messageNumber, 1, format, args);
    va_end(args);
    return 0;
}

int qvWarn(int messageNumber, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndOutput(messageNumber, 2, format, args);
    va_end(args);
    return 0;
}

int qvFatalError(int messageNumber, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndOutput(messageNumber, 3, format, args);
    va_end(args);
    return 0;
}

int qvInfoWithId(const char* id, const char* text)
{
    return outputWithId(id, text, 1);
}
int qvWarnWithId(const char* id, const char* text)
{
    return outputWithId(id, text, 2);
}
int qvFatalErrorWithId(const char* id, const char* text)
{
    return outputWithId(id, text, 3);
}

void qvOutputMessage(const char* text, int messageNumber, const char* id, int severity)
{
    qvEventCallbacks* callbacks = qvGetEventCallback();
    if (callbacks->eventCallback) {
        callbacks->eventCallback(messageNumber, severity, text);
        // With continueAfterCallback 0 the callback fully replaces the library's output, including
        // the console, the log and the event report.
        if (callbacks->continueAfterCallback == 0)
            return;
    }
    if (severity != 0) {
        // The text buffers handed in here belong to the formatting step; normalise
        // a private copy so that a caller's constant text is never written.
        std::string normalised(text ? text : "");
        // qvNormalizeMsg and output_evt write into the text, so they are given this writable copy,
        // never the caller's buffer.
        std::vector<char> buffer(normalised.begin(), normalised.end());
        buffer.push_back('\0');
        output_evt(messageNumber, id, qvNormalizeMsg(buffer.data()), severity);
    } else {
        qvConsoleWrite(text ? text : "");
    }
}

char* qvNormalizeMsg(char* text)
{
    if (!text || !*text)
        return text;
    size_t n = std::strlen(text);
    // The n > 1 bound keeps the first character, so "\n" stays "\n". For example, "Disk full. \n"
    // loses the line feed and the blank, then the period, and becomes "Disk full".
    while (n > 1 && (text[n - 1] == ' ' || text[n - 1] == '\n'))
        text[--n] = '\0';
    if (n > 1 && text[n - 1] == '.')
        text[--n] = '\0';
    return text;
}

void output_evt(int messageNumber, const char* id, char* text, int severity)
{
    char number[16];
    // A message number without an id is shown as its decimal text, for example 190 becomes "190".
    // With neither, the text goes only to the console.
    if (messageNumber != 0 && !id) {
        NUMCNV_format_i32(number, messageNumber);
        id = number;
    }
    if (!id) {
        size_t n = std::strlen(text);
        if (n > 0 && text[n - 1] == '\n') {
            qvConsoleWrite(text);
        } else {
            std::string line(text);
            line += '\n';
            qvConsoleWrite(line.c_str());
        }
        return;
    }

    char timeText[64];
    qvConsoleTimestamp(timeText, sizeof(timeText));
    const char* kind = qvSeverityLabel(severity);

    if (!isQuietNumber(messageNumber)) {
        qvConsolePrintf("\n%-20s %-12s %6s  %s.\n", timeText, kind, id, text);
    }

    size_t length = std::strlen(text);
    char cut = '\0';
    // The text is cut at 2048 characters by writing a NUL, and the saved character is put back
    // after the log write so the caller's buffer is returned unchanged.
    if (length > kFirstBuffer) {
        cut = text[kFirstBuffer];
        text[kFirstBuffer] = '\0';
    }

    std::string body(text);
    std::string line;
    const char* programName = qvGetProgramName();
    char buffer[kFirstBuffer + 512];
    // Only the last part of the program path after a '/' or '\' is used. One trailing line feed
    // and then one period are dropped because the format adds its own ".\n".
    if (programName && *programName) {
        const char* base = programName;
        for (const char* p = programName; *p; ++p) {
            if (*p == '\\' || *p == '/')
                base = p + 1;
        }
        if (!body.empty() && body.back() == '\n')
            body.pop_back();
        if (!body.empty() && body.back() == '.')
            body.pop_back();
        // snprintf caps the record at kFirstBuffer + 512 bytes and cuts any longer text.
        std::snprintf(buffer, sizeof(buffer), "%-20s %-12s %6s  %s, %s:  %s.\n", timeText, kind, id, kProductTitle,
                      base, body.c_str());
    } else {
        std::snprintf(buffer, sizeof(buffer), "%-20s %-12s %6s  %s:  %s.\n", timeText, kind, id, kProductTitle,
                      body.c_str());
    }
    line = buffer;

    std::call_once(errorLogOnce, openErrorLog);
    // Every line feed except the final one becomes a blank, so each record stays on one line of
    // the error log.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '\n')
            line[i] = ' ';
    }
    if (errorLog) {
        // The lock keeps records from different threads from mixing in the shared FILE.
        std::lock_guard<std::mutex> guard(errorLogLock);
        std::fputs(line.c_str(), errorLog);
        std::fflush(errorLog);
    }
    if (cut != '\0')
        text[kFirstBuffer] = cut;
    qvReportEvent(messageNumber, line.c_str(), severity);
}

int processFatalError(const char* text, int messageNumber)
{
    // qvHangForDebugger never returns, so this option also stops every step below.
    if (debugOnFatalError)
        qvHangForDebugger();
    if (fatalErrorAction == 1)
        std::abort();
    char* copy = strdup(text ? text : "");
    // If the copy fails, the callbacks receive a fixed text in place of the message.
    const char* fatalText = copy ? copy : "Out of memory";
    if (!firstFatalSeen) {
        firstFatalSeen = true;
        if (idlFatalErrorCallback)
            idlFatalErrorCallback(fatalText);
        if (fatalErrorHook)
            fatalErrorHook();
    }
    if (fatalErrorCallback)
        fatalErrorCallback(messageNumber, fatalText);
    qvGetGlobalSettings()->abendStatus = 1;
    // output_evt takes a writable text, so a local array is passed rather than a literal.
    char abending[] = "PROCESS ABENDING";
    output_evt(190, nullptr, abending, 3);
    FILE* report = *qvGetReportFile();
    if (report)
        std::fflush(report);
    if (qvGetGlobalSettings()->pauseBeforeExit)
        qvPauseWithTitle("* ABEND *");
    std::free(copy);
    if (fatalErrorAction == 2) {
        // Other threads may still run: end without running static destructors
        // under their feet, after flushing every stream.
        std::fflush(nullptr);
        // _exit skips atexit handlers and static destructors; the fflush(nullptr) above is what
        // gets buffered stream output written.
        _exit(1);
    }
    return fatalErrorAction;
}

void qvHangForDebugger()
{
    qvInfo(152, "qvHangForDebugger: process ID %d waiting in sleep loop for diagnostician to attach debugger\n",
           static_cast<int>(getpid()));
    // The loop never ends, so the process stays at this point until the debugger takes over.
    for (;;)
        qvSleep(200);
}

void qvSetFatalErrorAction(int action)
{
    fatalErrorAction = action;
}
void qvSetIDLFatalErrorCallback(qvIDLFatalErrorRoutine routine)
{
    idlFatalErrorCallback = routine;
}
void qvSetFatalErrorHook(qvFatalErrorHookRoutine routine)
{
    fatalErrorHook = routine;
}

bool qvDebugOnFatalError(int action)
{
    return switchOperation(debugOnFatalError, action);
}
bool qvSwitchTraceOnFatalError(int action)
{
    return switchOperation(traceOnFatalError, action);
}
bool qvSwitchDumpOnFatalError(int action)
{
    return switchOperation(dumpOnFatalError, action);
}
