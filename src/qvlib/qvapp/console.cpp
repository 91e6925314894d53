/*
 * Sends every library line through qvConsoleWrite, which lets the host's event callback see the
 * line first and then copies it to standard output and the report file; the printf helpers format
 * into a growing heap buffer and end there too. Event-log entries go to EventLog and, like console
 * lines, into the trace when its log mode is on. qvInstallConsoleHandler blocks four signals and,
 * on a detached thread, turns each one into a control event for console_handler, which may ask the
 * user and then records an abend status in the global settings. The rest prints banners and fills
 * caller buffers with version texts.
 */
#include "qvlib/qvapp/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/os/EventLog.h"
#include "platform/os/HostDescription.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/config.h"
#include "qvlib/qvstd/tdebug.h"

// Component and file tags for the source context of each message raised here.
static const char* const kComponent = "qvapp.console";
static const char* const kVersion = "console.cpp 1.0";

// Declared ahead so console_handler can raise these messages; each wrapper passes one fixed number
// to qvRaiseMessage.
static CMessage* qvRaiseMessage1085(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage1086(CSourceContext* source, int mode);
static CMessage* qvRaiseMessage1087(CSourceContext* source, int mode);

namespace {

// qvGetVersionNumbers parses kVersionNumber as dot-separated numbers and kBuildNumber with atoi.
const char* const kDisplayName = "Sarvex Amberfield Korvessa Server";
const char* const kVersionText = "Version 10.4.0.19 Build 003";
const char* const kVersionNumber = "10.4.0.19";
const char* const kBuildNumber = "003";
const char* const kBuildLine = "Linux on Sep 20 2009 21:30:26";
const char* const kVersionRecord = "Version 10.4.0.19 Build 003\tLinux\t \t";
const char* const kNoticeLine = "Finds the rows that differ between two database tables";

void traceTagged(const char* tag, const char* text)
{
    // Console and event-log lines belong to the trace's log mode, in which the
    // trace file records what the program reported.
    if (!TDEBUG_isActive() || !g_tdebugState.logMode)
        return;
    std::string line(tag);
    line += text;
    TDEBUG_traceString(__FILE__, __LINE__, line.c_str());
}

void discardPendingInput()
{
    // Only a terminal has typed-ahead input to drop; without this, a key pressed before the prompt
    // would answer it.
    if (isatty(STDIN_FILENO))
        tcflush(STDIN_FILENO, TCIFLUSH);
}

} // namespace

void qvConsoleWrite(const char* text)
{
    if (!text)
        return;
    traceTagged("[rpt]", text);
    qvEventCallbacks* callbacks = qvGetEventCallback();
    // When continueAfterCallback is 0, the callback takes the place of the console and report
    // output.
    if (callbacks->eventCallback) {
        callbacks->eventCallback(0, 0, text);
        if (callbacks->continueAfterCallback == 0)
            return;
    }
    std::fputs(text, stdout);
    std::fflush(stdout);
    // When a report file is set, it gets the same text, flushed at once.
    FILE* report = *qvGetReportFile();
    if (report) {
        std::fputs(text, report);
        std::fflush(report);
    }
}

int qvConsoleVPrintf(const char* format, va_list args)
{
    size_t size = 256;
    for (;;) {
        char* buffer = static_cast<char*>(std::malloc(size));
        if (!buffer)
            return -1;
        va_list copy;
        // vsnprintf uses up a va_list, and a retry must read the arguments again, so each pass
        // formats from a fresh copy.
        va_copy(copy, args);
        int n = std::vsnprintf(buffer, size, format, copy);
        va_end(copy);
        // A text fits only when its length is at most size - 2: with size 256, a text of 254
        // characters is written and one of 255 is formatted again.
        if (n >= 0 && static_cast<size_t>(n) <= size - 2) {
            qvConsoleWrite(buffer);
            std::free(buffer);
            return n;
        }
        std::free(buffer);
        if (n < 0)
            return n; // a format error never fits
        // The size at least doubles and reaches n + 2, so the next pass fits: n = 600 at size 256
        // gives 602 rather than 512.
        size_t grown = size * 2;
        if (static_cast<size_t>(n) + 2 > grown)
            grown = static_cast<size_t>(n) + 2;
        size = grown;
    }
}

int qvConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = qvConsoleVPrintf(format, args);
    va_end(args);
    return n;
}

void qvReportEvent(int messageNumber, const char* text, int severity)
{
    // Severity 2 maps to a warning, 3 to an error and anything else to information; the id is
    // summed in unsigned arithmetic, so it wraps instead of overflowing.
    EventLog::Type type = severity == 2 ? EventLog::Warning : severity == 3 ? EventLog::Error : EventLog::Information;
    unsigned long eventId = static_cast<unsigned long>(static_cast<unsigned>(messageNumber) + 0x20640000u);
    EventLog::report("QVS ER", type, eventId, text ? text : "");
    traceTagged("[log]", text ? text : "");
}

void qvPrintTimestampedMessage(int messageNumber, const char* text, int severity)
{
    // These message numbers are never printed.
    if (messageNumber == 310 || messageNumber == 312 || messageNumber == 320 || messageNumber == 322 ||
        messageNumber == 399) {
        return;
    }
    std::string body(text ? text : "");
    // Every newline except a final one becomes a space: "a\nb\n" gives "a b\n".
    for (size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i] == '\n')
            body[i] = ' ';
    }
    // Number 0 is written as it stands, with no timestamp, label or closing period.
    if (messageNumber == 0) {
        qvConsoleWrite(body.c_str());
        return;
    }
    char timeText[64];
    qvConsoleTimestamp(timeText, sizeof(timeText));
    // The timestamp already fills its 20 columns, ending in a space; the label is padded to 12.
    qvConsolePrintf("%-20s %-12s %d  %s.\n", timeText, qvSeverityLabel(severity), messageNumber, body.c_str());
}

void qvConsoleTimestamp(char* out, size_t size)
{
    time_t now = std::time(nullptr);
    struct tm local;
    // localtime_r fills a local struct, so concurrent writers share no static result.
    localtime_r(&now, &local);
    std::strftime(out, size, "%Y-%m-%d %H:%M:%S ", &local);
}

const char* qvSeverityLabel(int severity)
{
    return severity == 2 ? "QVS WARNING" : severity == 3 ? "QVS ERROR" : "QVS INFO";
}

void qvPauseWithTitle(const char* titleSuffix)
{
    char title[128];
    std::snprintf(title, sizeof(title), "%s %s", kDisplayName, titleSuffix ? titleSuffix : "");
    std::fprintf(stdout, "\n%s\n\nPress enter to continue...", title);
    std::fflush(stdout);
    discardPendingInput();
    char line[256];
    // The line read is discarded; at end of input the function returns without waiting.
    if (!std::fgets(line, sizeof(line), stdin))
        return;
}

int qvAskExitOrContinue()
{
    for (;;) {
        std::fputs("\nEnter X to exit or C to continue: ", stdout);
        std::fflush(stdout);
        discardPendingInput();
        int c = std::getchar();
        // End of input counts as exit, so a closed input cannot repeat the prompt forever; any
        // other character asks again.
        if (c == EOF || c == 'X' || c == 'x')
            return 0;
        if (c == 'C' || c == 'c')
            return 1;
    }
}

bool console_handler(int event)
{
    qvGlobalSettings* settings = qvGetGlobalSettings();
    switch (event) {
    case QV_CTRL_C_EVENT:
    case QV_CTRL_BREAK_EVENT:
        // Exit sets a status of 100 plus the event number and clears pauseBeforeExit; continue
        // changes nothing.
        if (qvAskExitOrContinue() == 0) {
            settings->abendStatus = static_cast<int16_t>(100 + event);
            settings->pauseBeforeExit = 0;
        }
        break;
    // Close and shutdown always set their status (102, 106); logoff only raises its message.
    case QV_CTRL_CLOSE_EVENT:
        qvRaiseMessage1085(QV_SOURCE_CONTEXT(kComponent, kVersion, "console_handler"), QV_MSG_POST);
        settings->abendStatus = 102;
        settings->pauseBeforeExit = 0;
        break;
    case QV_CTRL_LOGOFF_EVENT:
        qvRaiseMessage1087(QV_SOURCE_CONTEXT(kComponent, kVersion, "console_handler"), QV_MSG_POST);
        break;
    case QV_CTRL_SHUTDOWN_EVENT:
        qvRaiseMessage1086(QV_SOURCE_CONTEXT(kComponent, kVersion, "console_handler"), QV_MSG_POST);
        settings->abendStatus = 106;
        settings->pauseBeforeExit = 0;
        break;
    default:
        break;
    }
    // Every event is reported as handled, unknown ones included.
    return true;
}

namespace {

sigset_t controlSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    return set;
}

void* controlThread(void*)
{
    sigset_t set = controlSignals();
    for (;;) {
        int signal = 0;
        // A failed sigwait is retried; only SIGTERM reaches the last branch, since the set holds
        // four signals.
        if (sigwait(&set, &signal) != 0)
            continue;
        int event = signal == SIGINT    ? QV_CTRL_C_EVENT
                    : signal == SIGQUIT ? QV_CTRL_BREAK_EVENT
                    : signal == SIGHUP  ? QV_CTRL_CLOSE_EVENT
                                        : QV_CTRL_SHUTDOWN_EVENT;
        console_handler(event);
    }
    return nullptr;
}

} // namespace

void qvInstallConsoleHandler()
{
    sigset_t set = controlSignals();
    // Blocking comes before the thread starts, so it and every later thread inherit the mask, and
    // the signals wait for sigwait instead of taking their default action.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t thread;
    // Nothing joins the thread, so it is detached; it loops for the life of the process.
    if (pthread_create(&thread, nullptr, controlThread, nullptr) == 0)
        pthread_detach(thread);
    qvSetupConsole();
}

void qvSetupConsole()
{
    // A terminal has no title or colour attributes to set through the library.
}

void qvHandleVersionOption(int argc, char** argv)
{
    // Only a single -v or -V argument counts; the banner is printed in plain mode 0 and the
    // process exits with status 0.
    if (argc != 2 || !argv || !argv[1])
        return;
    if (std::strcmp(argv[1], "-v") != 0 && std::strcmp(argv[1], "-V") != 0)
        return;
    qvPrintBanner(0, nullptr, nullptr);
    std::exit(0);
}

void qvPrintCentred(const char* text, int width)
{
    int length = static_cast<int>(std::strlen(text));
    // The pad is half the spare width; "%*s" of one space prints pad columns but never fewer than
    // one, so text of 21 characters in width 71 gets 25 columns.
    int pad = length < width ? (width - length) / 2 : 0;
    qvConsolePrintf("%*s%s\n", pad, " ", text);
}

void qvPrintBanner(int mode, const char* border, const char* extra)
{
    // Bit 1 draws a box and wins over bit 2; every line is centred to the length of border, which
    // is then required.
    if (mode & 1) {
        if (!border) {
            TDEBUG_assert("border != NULL", __FILE__, __LINE__);
            return;
        }
        int width = static_cast<int>(std::strlen(border));
        qvConsolePrintf("\n%s\n", border);
        qvPrintCentred(kDisplayName, width);
        qvPrintCentred(kVersionText, width);
        qvPrintCentred(kBuildLine, width);
        qvPrintCentred(kNoticeLine, width);
        if (extra) {
            qvConsolePrintf("\n");
            qvPrintCentred(extra, width);
        }
        qvConsolePrintf("%s\n", border);
        return;
    }
    const char* lines[] = {kDisplayName, kVersionText, kBuildLine, kNoticeLine, extra};
    // Bit 2 sends the lines through the console writer, and so to the callback and report file;
    // without it they go to stdout only. A null extra is skipped.
    if (mode & 2) {
        qvConsolePrintf("\n");
        for (const char* line : lines) {
            if (line)
                qvConsolePrintf("%s\n", line);
        }
        qvConsolePrintf("\n");
    } else {
        std::printf("\n");
        for (const char* line : lines) {
            if (line)
                std::printf("%s\n", line);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

void qvPrintStartBanner(const int16_t t[8])
{
    char stamp[64];
    // "%.19s" keeps the date and the time to the second and drops the fraction; trailing spaces
    // and newlines are then trimmed.
    std::snprintf(stamp, sizeof(stamp), "%4hd-%02hd-%02hd %02hd:%02hd:%02hd.%03hd%03hd", t[0], t[1], t[2], t[3], t[4],
                  t[5], t[6], t[7]);
    char extra[96];
    std::snprintf(extra, sizeof(extra), "Starting at %.19s", stamp);
    size_t n = std::strlen(extra);
    while (n > 0 && (extra[n - 1] == ' ' || extra[n - 1] == '\n'))
        extra[--n] = '\0';
    // The border is 71 asterisks, so the banner lines are centred in 71 columns.
    std::string border(71, '*');
    qvPrintBanner(1, border.c_str(), extra);
    qvPrintOSVersion();
    qvConsolePrintf("\nProcess id: %d\n", static_cast<int>(getpid()));
}

int qvGetOSVersionInfo(qvOSVersionInfo* info, char* edition, size_t editionSize, char* systemName,
                       size_t systemNameSize, char* architecture, size_t architectureSize)
{
    const HostDescription host = describeHost();
    // For an unknown host it returns 0 before any output is touched.
    if (!host.known)
        return 0;
    if (info) {
        // The patch number becomes build, and the release text doubles as the edition; snprintf
        // cuts each copy to its buffer.
        std::memset(info, 0, sizeof(*info));
        const ReleaseNumbers release = parseReleaseNumbers(host.release);
        info->major = release.major;
        info->minor = release.minor;
        info->build = release.patch;
        std::snprintf(info->release, sizeof(info->release), "%s", host.release.c_str());
        std::snprintf(info->version, sizeof(info->version), "%s", host.version.c_str());
    }
    if (systemName && systemNameSize)
        std::snprintf(systemName, systemNameSize, "%s", host.systemName.c_str());
    if (architecture && architectureSize)
        std::snprintf(architecture, architectureSize, "%s", host.machine.c_str());
    if (edition && editionSize)
        std::snprintf(edition, editionSize, "%s", host.release.c_str());
    return 1;
}

void qvPrintOSVersion()
{
    qvConsolePrintf("\nOperating System Version:\n");
    qvOSVersionInfo info;
    char edition[128] = "", systemName[128] = "", architecture[64] = "";
    if (!qvGetOSVersionInfo(&info, edition, sizeof(edition), systemName, sizeof(systemName), architecture,
                            sizeof(architecture))) {
        // For an unknown host only the heading is printed.
        return;
    }
    qvConsolePrintf("%s %s, on %s", systemName, edition, architecture);
    qvConsolePrintf("\nVersion %u.%u (Build %u: %s)\n", info.major, info.minor, info.build, info.version);
}

void qvGetOSVersionText(char* edition, size_t editionSize, char* majorMinor, size_t majorMinorSize, char* systemName,
                        size_t systemNameSize, char* architecture, size_t architectureSize)
{
    // The outputs are emptied first, so for an unknown host the caller gets empty texts rather
    // than stale ones.
    if (edition && editionSize)
        edition[0] = '\0';
    if (majorMinor && majorMinorSize)
        majorMinor[0] = '\0';
    if (systemName && systemNameSize)
        systemName[0] = '\0';
    if (architecture && architectureSize)
        architecture[0] = '\0';
    qvOSVersionInfo info;
    if (!qvGetOSVersionInfo(&info, edition, editionSize, systemName, systemNameSize, architecture, architectureSize)) {
        return;
    }
    if (majorMinor && majorMinorSize)
        std::snprintf(majorMinor, majorMinorSize, "%u.%u", info.major, info.minor);
}

void qvGetVersionNumbers(uint16_t* major, uint16_t* minor, uint16_t* revision, uint16_t* build, uint16_t* buildNumber,
                         char* versionText, size_t versionTextSize)
{
    unsigned short parts[4] = {0, 0, 0, 0};
    // Three numbers leave build at 0; fewer than three, or a failed scan, give all zeros: "1.2.3"
    // yields 1, 2, 3, 0.
    int count = std::sscanf(kVersionNumber, "%hu.%hu.%hu.%hu", &parts[0], &parts[1], &parts[2], &parts[3]);
    if (count == 3) {
        parts[3] = 0;
    } else if (count != 4) {
        parts[0] = parts[1] = parts[2] = parts[3] = 0;
    }
    if (major)
        *major = parts[0];
    if (minor)
        *minor = parts[1];
    if (revision)
        *revision = parts[2];
    if (build)
        *build = parts[3];
    if (buildNumber)
        *buildNumber = static_cast<uint16_t>(std::atoi(kBuildNumber));
    if (versionText && versionTextSize)
        std::snprintf(versionText, versionTextSize, "%s", kVersionText);
}

void qvGetVersionRecord(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // The text is cut to size - 1 characters and always terminated.
    std::snprintf(buffer, size, "%s", kVersionRecord);
}

void qvSaveOSErrorCode()
{
    // errno is read before any call can change it and is restored afterwards, so the caller still
    // sees the same value.
    int error = errno;
    CErrorContext* context = CErrorContext::GetErrorContext();
    if (context)
        context->SetItem(ErrOSErrorCode, CDataItem(static_cast<uint32_t>(error)));
    errno = error;
}

// Message wrappers of this file.
static CMessage* qvRaiseMessage1085(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 1085, mode);
}
static CMessage* qvRaiseMessage1086(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 1086, mode);
}
static CMessage* qvRaiseMessage1087(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 1087, mode);
}
