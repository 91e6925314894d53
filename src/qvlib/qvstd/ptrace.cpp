// Performance trace (component "qvstd.ptrace").
#include "qvlib/qvstd/ptrace.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/fileutl.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timecnv.h"

namespace {

// An additional trace target. A stream opened in mode "w" is closed and truncated again on each
// start for its index.
struct TraceFile {
    FILE* stream = nullptr;
    std::string name;
    std::string mode = "a";
};

// Timing for one statistics slot, in microseconds: the last start mark, the total of measured
// intervals and the number of stops.
struct Slot {
    int64_t start = 0;
    int64_t accumulated = 0;
    int32_t count = 0;
};

// g_mainName holds "report" or a full path, and "report" sends the trace to stdout.
FILE* g_mainFile = nullptr;
char g_mainName[261] = "";
std::vector<TraceFile> g_files; // further trace files; the library adds none
// -1 means off. print_message drops lines whose level is above this value, and close_trace sets it
// back to -1.
int32_t g_level = -1;
// 0 drops DDL lines, 2 prints only DDL lines, and any other value prints both.
int32_t g_ddlMode = 0;
// Millisecond mark of the last stamped line or start, used as the base of the "+s.mmm" delta.
int64_t g_lastTick = 0;
Slot g_slots[PTRACE_SLOTS];
// Zero until statistics are initialised; the timer and counter calls initialise them on first use.
int64_t g_statsStart = 0;
// After this mark, periodic statistics print at most once per 30 seconds.
int64_t g_lastReport = 0;
int64_t g_counters[PTRACE_COUNTERS];
// Every g_interval-th stop of a slot prints its share; 0 or below turns these lines off.
int32_t g_interval = 10;
// Returned by gtrace_elapsed and overwritten by its next call.
char g_elapsed[32];

// Messages of this module (end of file).
void report1238(char* messageOut);
void report1241(char* messageOut, int32_t index);
void report1091(char* messageOut, const char* name);
void post1236(const char* name);
void post1237(const char* name);
void post1096(const char* name);

int64_t nowMicros()
{
    return TIMECNV_current_jts();
}

// The clock is monotonic, so changes to the wall clock do not disturb the per-line delta.
int64_t nowMillis()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The current time as "YYYY-MM-DD HH:MM:SS.ffffff".
std::string nowText()
{
    char text[40];
    TIMECNV_jts_to_text(TIMECNV_current_jts(), text);
    return text;
}

// The full path of a name, or the name as given when no path can be formed.
std::string fullPath(const char* name)
{
    char path[261];
    size_t n = qvFullPathName(name, sizeof path, path, nullptr);
    // 0 means failure, and a value at or above the buffer size means a truncated path.
    if (n == 0 || n >= sizeof path)
        return name;
    return path;
}

bool isStdout(const char* name)
{
    return strcmp(name, "report") == 0;
}

double seconds(int64_t micros)
{
    return double(micros) / 1000000.0;
}

struct SlotLabel {
    int slot;
    int depth;
    const char* label;
};

// Slots of the general statistics, sub-slots indented by depth.
const SlotLabel kGeneral[] = {
    {0, 0, "total processing"},
    {1, 1, "reading input"},
    {2, 1, "processing records"},
    {3, 2, "converting columns"},
    {4, 2, "comparing values"},
    {5, 1, "writing output"},
    {6, 1, "waiting"},
};
// Slot numbers index g_slots and must stay below PTRACE_SLOTS.
const SlotLabel kDatabase[] = {
    {10, 0, "database calls"}, {11, 1, "prepare"}, {12, 1, "execute"}, {13, 1, "fetch"}, {14, 1, "commit"},
};
const SlotLabel kInterface[] = {
    {20, 0, "interface calls"}, {21, 1, "open"}, {22, 1, "read"}, {23, 1, "write"}, {24, 1, "close"},
};

// Each write goes to the main file first, then to every open additional file.
void writeAll(const char* text)
{
    if (g_mainFile)
        writeTrace(text, g_mainFile, g_mainName);
    for (TraceFile& f : g_files)
        if (f.stream)
            writeTrace(text, f.stream, f.name.c_str());
}

void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text longer than the 1023 characters the buffer holds is truncated; writeTrace adds the newline.
void printLine(const char* format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    writeAll(text);
}

// With a heading, the group is skipped when all its slots are zero; without one it is always
// printed. Each slot prints as a percentage of elapsed, indented by depth: 250000 µs out of
// 1000000 gives "25.00% \tconverting columns" after two indents.
void printGroup(const SlotLabel* labels, size_t n, const char* heading, int64_t elapsed)
{
    bool any = heading == nullptr;
    for (size_t i = 0; i < n && !any; ++i)
        any = g_slots[labels[i].slot].accumulated != 0;
    if (!any)
        return;
    if (heading)
        printLine("%s", heading);
    for (size_t i = 0; i < n; ++i) {
        std::string indent;
        for (int d = 0; d < labels[i].depth; ++d)
            indent += "     \t";
        double pct = 100.0 * double(g_slots[labels[i].slot].accumulated) / double(elapsed);
        printLine("%s%0.2f%% \t%s", indent.c_str(), pct, labels[i].label);
    }
}

} // namespace

int32_t gtrace_level()
{
    return g_level;
}

// Starts or continues tracing at level, either on the main file (index < 0, replaced by fileName
// when one is given) or on an additional file (index ≥ 0). Sets the level and DDL mode first, then
// writes a "Trace starting" or "Trace continuing" line and resets the elapsed delta. Returns 1 on
// success. Returns 0, with a message in messageOut or raised through the error context, when there
// is no file to trace to, the index is out of range or the file cannot be opened.
int gtrace_start(const char* fileName, int32_t level, char* messageOut, int32_t ddlMode, int32_t index)
{
    if (messageOut)
        messageOut[0] = '\0';
    std::string mode = "a";
    const char* status = "continuing";
    g_ddlMode = ddlMode;
    g_level = level;
    const char* name = fileName ? fileName : "";

    if (g_files.empty() && g_mainName[0] == '\0' && name[0] == '\0') {
        report1238(messageOut);
        return 0;
    }

    FILE** target;
    std::string targetName;
    if (index < 0) {
        if (name[0] != '\0') {
            // A file other than stdout is closed before the names are compared, so a given name
            // always reopens its file with "w", truncating it. Only stdout, already open under the
            // same name, continues.
            if (g_mainFile && g_mainFile != stdout)
                close_trace(&g_mainFile, nullptr, g_mainName);
            g_level = level; // closing switched the trace off
            std::string path = isStdout(name) ? std::string(name) : fullPath(name);
            if (!g_mainFile || path != g_mainName) {
                snprintf(g_mainName, sizeof g_mainName, "%s", path.c_str());
                mode = "w";
                status = "starting";
            }
        }
        target = &g_mainFile;
        targetName = g_mainName;
    } else {
        if (size_t(index) >= g_files.size()) {
            report1241(messageOut, index);
            return 0;
        }
        TraceFile& f = g_files[size_t(index)];
        // A file that is not open and is named unlike the main file is opened with its own mode. A
        // file open in mode "w" is closed and truncated again. Any other case returns 1 with
        // nothing changed.
        if (f.name != g_mainName && !f.stream) {
            status = "starting";
            mode = f.mode;
        } else if (f.stream && f.mode == "w") {
            fclose(f.stream);
            f.stream = nullptr;
            mode = "w";
            status = "starting";
        } else {
            return 1;
        }
        target = &f.stream;
        targetName = f.name;
    }

    // The "report" name uses stdout, which is never opened.
    if (isStdout(targetName.c_str())) {
        *target = stdout;
    } else if (*target && mode != "w") {
        // continuing on the open file
    } else {
        *target = fopen(targetName.c_str(), mode.c_str());
        if (!*target) {
            report1091(messageOut, targetName.c_str());
            return 0;
        }
    }
    if (messageOut)
        sprintf(messageOut, "Trace file %.260s opened", targetName.c_str());
    post1236(targetName.c_str());
    // "%19.19s" keeps the "YYYY-MM-DD HH:MM:SS" part of the timestamp.
    fprintf(*target, "\nTrace %s at %19.19s\n\n", status, nowText().c_str());
    fflush(*target);
    gtrace_elapsed(1);
    return 1;
}

// Writes a closing line, closes the stream (stdout is only flushed) and clears the caller's
// pointer. Tracing is switched off in every case, even when nothing was open. Always returns 1.
int close_trace(FILE** target, char* messageOut, const char* name)
{
    if (target && *target) {
        fprintf(*target, "\nClosing Trace File at %19.19s\n", nowText().c_str());
        if (*target != stdout)
            fclose(*target);
        else
            fflush(stdout);
        *target = nullptr;
        if (messageOut)
            sprintf(messageOut, "Trace file %.260s closed", name ? name : "");
        post1237(name ? name : "");
    }
    g_level = -1;
    return 1;
}

// Prints the summary statistics, including the interface group, then closes the main file (unless
// it is stdout) or the indexed file; an out-of-range index closes nothing.
int gtrace_report(char* messageOut, int32_t index)
{
    printLine("\n\nSUMMARY STATISTICS\n");
    // g_lastReport is saved and restored so the summary does not push back the next periodic
    // report.
    int64_t saved = g_lastReport;
    g_lastReport = 0;
    gtrace_stats(0, 1);
    g_lastReport = saved;
    if (index < 0) {
        if (g_mainFile && g_mainFile != stdout)
            close_trace(&g_mainFile, messageOut, g_mainName);
    } else if (size_t(index) < g_files.size()) {
        close_trace(&g_files[size_t(index)].stream, messageOut, g_files[size_t(index)].name.c_str());
    }
    return 1;
}

// Writes a line only when a trace file is open, the trace is on, level is at most the trace level
// and the DDL mode allows it. Kinds 2 and 3 are kinds 0 and 1 marked as DDL. A stamped line reads
// "HH:MM:SS.fff (+0.123) [DDL] text". A plain line is the format as given, with its arguments
// ignored, and is preceded by a blank line in the main file. Always returns 1; messageOut is not
// used.
int print_message(int32_t level, int32_t kind, char* /*messageOut*/, const char* format, ...)
{
    bool ddl = kind == PTRACE_KIND_DDL_PLAIN || kind == PTRACE_KIND_DDL_STAMPED;
    if (ddl)
        kind -= 2;
    bool anyFile = g_mainFile != nullptr;
    for (const TraceFile& f : g_files)
        anyFile = anyFile || f.stream;
    if (!anyFile || g_level < 0 || g_level < level)
        return 1;
    if ((g_ddlMode == 2 && !ddl) || (g_ddlMode == 0 && ddl))
        return 1;
    if (!format)
        return 1;

    std::string text;
    if (kind == PTRACE_KIND_STAMPED) {
        // The buffer is static and shared by every call.
        static char line[50000];
        std::string now = nowText();
        // now + 11 skips the date, and "%12.12s" keeps three of the six fraction digits.
        // gtrace_elapsed(0) also moves the delta's base to this line.
        int n =
            snprintf(line, sizeof line, "%12.12s (%s) %s", now.c_str() + 11, gtrace_elapsed(0), ddl ? "[DDL] " : "");
        va_list ap;
        va_start(ap, format);
        if (n >= 0 && size_t(n) < sizeof line)
            vsnprintf(line + n, sizeof line - size_t(n), format, ap);
        va_end(ap);
        text = line;
    } else {
        if (g_mainFile) {
            fputc('\n', g_mainFile);
            fflush(g_mainFile);
        }
        text = format;
    }
    if (!text.empty())
        writeAll(text.c_str());
    return 1;
}

// Returns 0 for a null file or text, else 1. A failed write or flush is reported with message
// 1096, but the newline is still written and later lines are still attempted.
int writeTrace(const char* text, FILE* file, const char* name)
{
    if (!file || !text)
        return 0;
    if (TDEBUG_on(0x0200))
        TDEBUG_traceData(__FILE__, __LINE__, "gtrace", 2, text, int64_t(strlen(text)));
    if (fputs(text, file) < 0 || fflush(file) != 0)
        post1096(name ? name : "");
    fputc('\n', file);
    fflush(file);
    return 1;
}

// With reset, marks the current time and returns "". Otherwise returns the milliseconds since the
// last mark as seconds and moves the mark: 1234 ms gives "+1.234". A negative difference is shown
// as INT32_MAX milliseconds.
const char* gtrace_elapsed(int reset)
{
    int64_t now = nowMillis();
    if (reset) {
        g_lastTick = now;
        return "";
    }
    int64_t diff = now - g_lastTick;
    if (diff < 0)
        diff = INT32_MAX;
    snprintf(g_elapsed, sizeof g_elapsed, "+%1.3f", double(diff) / 1000.0);
    g_lastTick = now;
    return g_elapsed;
}

void gtrace_init_stats()
{
    if (g_level < 0)
        return;
    // The start is set one microsecond before now so it is never zero and is not taken as
    // uninitialised. Slots are cleared, but counters are not.
    g_statsStart = nowMicros() - 1;
    print_message(0, PTRACE_KIND_STAMPED, nullptr, "*** Initializing performance stats ***");
    for (Slot& s : g_slots)
        s = Slot();
}

void gtrace_count(int32_t counter)
{
    if (g_level < 0)
        return;
    if (g_statsStart == 0)
        gtrace_init_stats();
    // Counters outside 0 to PTRACE_COUNTERS-1 are ignored.
    if (counter >= 0 && counter < PTRACE_COUNTERS)
        ++g_counters[counter];
}

void gtrace_start_timer(int32_t slot)
{
    if (g_level < 0 || slot < 0 || slot >= PTRACE_SLOTS)
        return;
    if (g_statsStart == 0)
        gtrace_init_stats();
    g_slots[slot].start = nowMicros();
}

void gtrace_stop_timer(int32_t slot, const char* labelFormat, ...)
{
    if (g_level < 0 || slot < 0 || slot >= PTRACE_SLOTS)
        return;
    if (g_statsStart == 0)
        gtrace_init_stats();
    int64_t now = nowMicros();
    Slot& s = g_slots[slot];
    // Adds the time since the slot's last start, so each stop should follow a start of the same
    // slot.
    s.accumulated += now - s.start;
    ++s.count;
    // With interval 10, the 10th and 20th stops print a line, and so on.
    if (g_interval > 0 && s.count % g_interval == 0) {
        char label[1000] = "";
        if (labelFormat) {
            va_list ap;
            va_start(ap, labelFormat);
            vsnprintf(label, sizeof label, labelFormat, ap);
            va_end(ap);
        }
        int64_t elapsed = now - g_statsStart;
        print_message(0, PTRACE_KIND_STAMPED, nullptr,
                      "time spent executing %s %0.2f%% (execute=%0.3f,total=%0.3f,count=%ld)", label,
                      100.0 * double(s.accumulated) / double(elapsed), seconds(s.accumulated), seconds(elapsed),
                      long(s.count));
    }
    // Each stop may also print periodic statistics, at most once per 30 seconds.
    gtrace_stats(1, 0);
}

void gtrace_set_interval(int32_t n)
{
    g_interval = n;
}

// Periodic calls are skipped within 30,000,000 µs of the last report, and a summary adds the
// interface group. Elapsed is at least 1 µs to keep the percentages finite. General figures are
// always printed, and database figures appear when any of their slots is nonzero. The SQL line
// appears when the SQL counter is positive and gives cache hits as a percentage of SQL operations.
void gtrace_stats(int periodic, int summary)
{
    if (g_level < 0)
        return;
    int64_t now = nowMicros();
    if (periodic && now - g_lastReport < 30000000)
        return;
    g_lastReport = now;
    int64_t elapsed = g_statsStart ? now - g_statsStart : 1;
    if (elapsed <= 0)
        elapsed = 1;
    printLine("General statistics:");
    printGroup(kGeneral, sizeof kGeneral / sizeof kGeneral[0], nullptr, elapsed);
    printGroup(kDatabase, sizeof kDatabase / sizeof kDatabase[0], "Database statistics:", elapsed);
    double ops = double(g_counters[PTRACE_COUNT_SQL]);
    if (ops > 0) {
        double hits = double(g_counters[PTRACE_COUNT_CACHE_HIT]);
        printLine("SQL operations %0.0f, cache hits %0.0f, pct cache hits %0.2f%%", ops, hits, hits * 100.0 / ops);
    }
    if (summary)
        printGroup(kInterface, sizeof kInterface / sizeof kInterface[0], "Interface statistics:", elapsed);
}

// ---- messages ----

namespace {

const char kVersion[] = "ptrace.cpp 1.0";
const char kComponent[] = "qvstd.ptrace";

CMessage* qvRaiseMessage1236(CSourceContext* source, const char* name, int mode)
{
    return qvRaiseMessage(source, 1236, mode, name);
}
CMessage* qvRaiseMessage1237(CSourceContext* source, const char* name, int mode)
{
    return qvRaiseMessage(source, 1237, mode, name);
}
CMessage* qvRaiseMessage1238(CSourceContext* source, int mode)
{
    return qvRaiseMessage(source, 1238, mode);
}
CMessage* qvRaiseMessage1241(CSourceContext* source, int32_t index, int mode)
{
    return qvRaiseMessage(source, 1241, mode, index);
}

// A start failure: with a message buffer its text goes there; otherwise the
// message is kept in the error context and its actions run.
void report(CMessage* message, char* messageOut)
{
    if (!message)
        return;
    if (messageOut) {
        const char* text = message->GetText();
        // The caller's buffer must hold 1000 bytes; the message is deleted once its text is
        // copied.
        snprintf(messageOut, 1000, "%s", text ? text : "");
        delete message;
        return;
    }
    // Without a buffer, the message is added to the error context and processed, or posted
    // directly when there is no context.
    CErrorContext* ec = CErrorContext::GetErrorContext();
    if (!ec) {
        qvPostMessage(message, QV_MSG_POST);
        return;
    }
    ec->AddMessage(message);
    ec->ProcessMessages();
}

void report1238(char* messageOut)
{
    // QV_MSG_KEEP hands the message back to report instead of posting it.
    report(qvRaiseMessage1238(QV_SOURCE_CONTEXT(kComponent, kVersion, "gtrace_start"), QV_MSG_KEEP), messageOut);
}

void report1241(char* messageOut, int32_t index)
{
    report(qvRaiseMessage1241(QV_SOURCE_CONTEXT(kComponent, kVersion, "gtrace_start"), index, QV_MSG_KEEP), messageOut);
}

void report1091(char* messageOut, const char* name)
{
    report(qvRaisePcsMessage1091(QV_SOURCE_CONTEXT(kComponent, kVersion, "gtrace_start"), name, QV_MSG_KEEP),
           messageOut);
}

void post1236(const char* name)
{
    // The message is raised with QV_MSG_POST, and the returned pointer is not kept.
    qvRaiseMessage1236(QV_SOURCE_CONTEXT(kComponent, kVersion, "gtrace_start"), name, QV_MSG_POST);
}

void post1237(const char* name)
{
    qvRaiseMessage1237(QV_SOURCE_CONTEXT(kComponent, kVersion, "close_trace"), name, QV_MSG_POST);
}

void post1096(const char* name)
{
    qvRaisePcsMessage1096(QV_SOURCE_CONTEXT(kComponent, kVersion, "writeTrace"), name, QV_MSG_POST);
}

} // namespace
