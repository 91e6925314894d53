#pragma once

#include <cstdarg>

#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWHandleBase.h"

class LoggerImp;
struct soap;

// The process-wide log writer: timestamped entries with a kind and a code,
// written whole to any of standard output, standard error and a log file.
class Logger : public RWHandleBase, public ProcessWide<Logger> {
public:
    // Entry kinds.
    enum Kind { Info = 0, Error = 1, Warning = 2 };
    // Target bits.
    enum Target { ToStdout = 1, ToStderr = 2, ToFile = 4 };

    Logger();
    Logger(const char* path, int flags);
    ~Logger() override;

    // The process-wide logger, created on the first call; later calls return
    // it and ignore their arguments.
    static Logger* instance(const char* path, int flags) { return create(path, flags); }
    // As above; a logger created here writes to standard output only.
    static Logger* instance() { return create(); }

    // Writes one entry through the given logger (nothing when it is null).
    static bool log(Logger* logger, Kind kind, int code, const char* format, ...) __attribute__((format(printf, 4, 5)));
    static void vlog(Logger* logger, Kind kind, int code, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));

    // Switches the log file; false (and the old file kept) when it fails.
    bool openLogFile(const char* path);
    // Writes the SOAP runtime's description of the context's last fault to
    // every target, without an entry header.
    bool printSoapFault(struct soap* soap);
    // From now on entries wait for the entry lock only briefly, so that a
    // thread that crashed while writing an entry can still log its crash.
    static void enterCrashMode();

private:
    LoggerImp& imp() const;
};

// The logger all server code writes through; null before start-up creates it
// and after the clean-up deletes it.
extern Logger* logger;
