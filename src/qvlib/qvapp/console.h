// Console, report and event-log output of the company library: the one writer
// every library line passes through, printf front ends, the event log (syslog
// here), console set-up and control events, banners and version numbers.
#ifndef QVLIB_QVAPP_CONSOLE_H
#define QVLIB_QVAPP_CONSOLE_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Writes the text to standard output (and the report stream when one is set),
// after giving the host program's eventCallback the first look.
void qvConsoleWrite(const char* text);
int qvConsoleVPrintf(const char* format, va_list args);
int qvConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One event-log entry of the source "QVS ER", event id number + 0x20640000.
void qvReportEvent(int messageNumber, const char* text, int severity);
void qvPrintTimestampedMessage(int messageNumber, const char* text, int severity);
// What the timestamped console lines start with: the local time as
// "YYYY-MM-DD hh:mm:ss " and the label of a severity (2 warning, 3 error,
// anything else information).
void qvConsoleTimestamp(char* out, size_t size);
const char* qvSeverityLabel(int severity);
// Writes the title suffix and "Press enter to continue...", then waits for Enter.
void qvPauseWithTitle(const char* titleSuffix);

// Console control events, numbered as the console reports them.
enum {
    QV_CTRL_C_EVENT = 0,
    QV_CTRL_BREAK_EVENT = 1,
    QV_CTRL_CLOSE_EVENT = 2,
    QV_CTRL_LOGOFF_EVENT = 5,
    QV_CTRL_SHUTDOWN_EVENT = 6
};
// Turns SIGINT, SIGQUIT, SIGHUP and SIGTERM into control events handled on a
// thread of their own; call it before other threads start.
void qvInstallConsoleHandler();
bool console_handler(int event);
int qvAskExitOrContinue();
void qvSetupConsole();

void qvHandleVersionOption(int argc, char** argv);
void qvPrintBanner(int mode, const char* border, const char* extra);
void qvPrintCentred(const char* text, int width);
// Date and time fields of the start: year, month, day, hour, minute, second,
// millisecond, microsecond.
void qvPrintStartBanner(const int16_t startTime[8]);
void qvPrintOSVersion();
struct qvOSVersionInfo {
    unsigned major;
    unsigned minor;
    unsigned build;
    char release[128];
    char version[256];
};
int qvGetOSVersionInfo(qvOSVersionInfo* info, char* edition, size_t editionSize, char* systemName,
                       size_t systemNameSize, char* architecture, size_t architectureSize);
void qvGetOSVersionText(char* edition, size_t editionSize, char* majorMinor, size_t majorMinorSize, char* systemName,
                        size_t systemNameSize, char* architecture, size_t architectureSize);
void qvGetVersionNumbers(uint16_t* major, uint16_t* minor, uint16_t* revision, uint16_t* build, uint16_t* buildNumber,
                         char* versionText, size_t versionTextSize);
void qvGetVersionRecord(char* buffer, size_t size);

// Stores the calling thread's errno under ErrOSErrorCode in its error context;
// the first step of every raise.
void qvSaveOSErrorCode();

#endif
