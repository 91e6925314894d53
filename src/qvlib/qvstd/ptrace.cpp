// Performance trace (component "qvstd.ptrace").
#include "qvlib/qvstd/ptrace.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

struct TraceFile {
    FILE* stream = nullptr;
    std::string name;
    std::string mode = "a";
};

struct Slot {
    int64_t start = 0;
    int64_t accumulated = 0;
    int32_t count = 0;
};

FILE* g_mainFile = nullptr;
char g_mainName[261] = "";
std::vector<TraceFile> g_files;  // further trace files; the library adds none
int32_t g_level = -1;
int32_t g_ddlMode = 0;
int64_t g_lastTick = 0;
Slot g_slots[PTRACE_SLOTS];
int64_t g_statsStart = 0;
int64_t g_lastReport = 0;
int64_t g_counters[PTRACE_COUNTERS];
int32_t g_interval = 10;
char g_elapsed[32];

// Messages of this module (end of file).
void report1238(char* messageOut);
void report1241(char* messageOut, int32_t index);
void report1091(char* messageOut, const char* name);
void post1236(const char* name);
void post1237(const char* name);
void post1096(const char* name);

int64_t nowMicros() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1000000 + tv.tv_usec;
}

int64_t nowMillis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The current UTC time as "YYYY-MM-DD HH:MM:SS.ffffff".
std::string nowText() {
    int64_t us = nowMicros();
    time_t secs = time_t(us / 1000000);
    tm t;
    gmtime_r(&secs, &t);
    char text[40];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(us % 1000000));
    return text;
}

std::string fullPath(const char* name) {
    if (name[0] == '/') return name;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return name;
    return std::string(cwd) + "/" + name;
}

bool isStdout(const char* name) { return strcmp(name, "report") == 0; }

double seconds(int64_t micros) { return double(micros) / 1000000.0; }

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
const SlotLabel kDatabase[] = {
    {10, 0, "database calls"},
    {11, 1, "prepare"},
    {12, 1, "execute"},
    {13, 1, "fetch"},
    {14, 1, "commit"},
};
const SlotLabel kInterface[] = {
    {20, 0, "interface calls"},
    {21, 1, "open"},
    {22, 1, "read"},
    {23, 1, "write"},
    {24, 1, "close"},
};

void writeAll(const char* text) {
    if (g_mainFile) writeTrace(text, g_mainFile, g_mainName);
    for (TraceFile& f : g_files)
        if (f.stream) writeTrace(text, f.stream, f.name.c_str());
}

void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLine(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    writeAll(text);
}

void printGroup(const SlotLabel* labels, size_t n, const char* heading, int64_t elapsed) {
    bool any = heading == nullptr;
    for (size_t i = 0; i < n && !any; ++i) any = g_slots[labels[i].slot].accumulated != 0;
    if (!any) return;
    if (heading) printLine("%s", heading);
    for (size_t i = 0; i < n; ++i) {
        std::string indent;
        for (int d = 0; d < labels[i].depth; ++d) indent += "     \t";
        double pct = 100.0 * double(g_slots[labels[i].slot].accumulated) / double(elapsed);
        printLine("%s%0.2f%% \t%s", indent.c_str(), pct, labels[i].label);
    }
}

}  // namespace

int32_t gtrace_level() { return g_level; }

int gtrace_start(const char* fileName, int32_t level, char* messageOut, int32_t ddlMode, int32_t index) {
    if (messageOut) messageOut[0] = '\0';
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
            if (g_mainFile && g_mainFile != stdout) close_trace(&g_mainFile, nullptr, g_mainName);
            g_level = level;  // closing switched the trace off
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
    if (messageOut) sprintf(messageOut, "Trace file %.260s opened", targetName.c_str());
    post1236(targetName.c_str());
    fprintf(*target, "\nTrace %s at %19.19s\n\n", status, nowText().c_str());
    fflush(*target);
    gtrace_elapsed(1);
    return 1;
}

int close_trace(FILE** target, char* messageOut, const char* name) {
    if (target && *target) {
        fprintf(*target, "\nClosing Trace File at %19.19s\n", nowText().c_str());
        if (*target != stdout)
            fclose(*target);
        else
            fflush(stdout);
        *target = nullptr;
        if (messageOut) sprintf(messageOut, "Trace file %.260s closed", name ? name : "");
        post1237(name ? name : "");
    }
    g_level = -1;
    return 1;
}

int gtrace_report(char* messageOut, int32_t index) {
    printLine("\n\nSUMMARY STATISTICS\n");
    int64_t saved = g_lastReport;
    g_lastReport = 0;
    gtrace_stats(0, 1);
    g_lastReport = saved;
    if (index < 0) {
        if (g_mainFile && g_mainFile != stdout) close_trace(&g_mainFile, messageOut, g_mainName);
    } else if (size_t(index) < g_files.size()) {
        close_trace(&g_files[size_t(index)].stream, messageOut, g_files[size_t(index)].name.c_str());
    }
    return 1;
}

int print_message(int32_t level, int32_t kind, char* /*messageOut*/, const char* format, ...) {
    bool ddl = kind == PTRACE_KIND_DDL_PLAIN || kind == PTRACE_KIND_DDL_STAMPED;
    if (ddl) kind -= 2;
    bool anyFile = g_mainFile != nullptr;
    for (const TraceFile& f : g_files) anyFile = anyFile || f.stream;
    if (!anyFile || g_level < 0 || g_level < level) return 1;
    if ((g_ddlMode == 2 && !ddl) || (g_ddlMode == 0 && ddl)) return 1;
    if (!format) return 1;

    std::string text;
    if (kind == PTRACE_KIND_STAMPED) {
        static char line[50000];
        std::string now = nowText();
        int n = snprintf(line, sizeof line, "%12.12s (%s) %s", now.c_str() + 11, gtrace_elapsed(0),
                         ddl ? "[DDL] " : "");
        va_list ap;
        va_start(ap, format);
        if (n >= 0 && size_t(n) < sizeof line) vsnprintf(line + n, sizeof line - size_t(n), format, ap);
        va_end(ap);
        text = line;
    } else {
        if (g_mainFile) {
            fputc('\n', g_mainFile);
            fflush(g_mainFile);
        }
        text = format;
    }
    if (!text.empty()) writeAll(text.c_str());
    return 1;
}

int writeTrace(const char* text, FILE* file, const char* name) {
    if (!file || !text) return 0;
    if (fputs(text, file) < 0 || fflush(file) != 0) post1096(name ? name : "");
    fputc('\n', file);
    fflush(file);
    return 1;
}

const char* gtrace_elapsed(int reset) {
    int64_t now = nowMillis();
    if (reset) {
        g_lastTick = now;
        return "";
    }
    int64_t diff = now - g_lastTick;
    if (diff < 0) diff = INT32_MAX;
    snprintf(g_elapsed, sizeof g_elapsed, "+%1.3f", double(diff) / 1000.0);
    g_lastTick = now;
    return g_elapsed;
}

void gtrace_init_stats() {
    if (g_level < 0) return;
    g_statsStart = nowMicros() - 1;
    print_message(0, PTRACE_KIND_STAMPED, nullptr, "*** Initializing performance stats ***");
    for (Slot& s : g_slots) s = Slot();
}

void gtrace_count(int32_t counter) {
    if (g_level < 0) return;
    if (g_statsStart == 0) gtrace_init_stats();
    if (counter >= 0 && counter < PTRACE_COUNTERS) ++g_counters[counter];
}

void gtrace_start_timer(int32_t slot) {
    if (g_level < 0 || slot < 0 || slot >= PTRACE_SLOTS) return;
    if (g_statsStart == 0) gtrace_init_stats();
    g_slots[slot].start = nowMicros();
}

void gtrace_stop_timer(int32_t slot, const char* labelFormat, ...) {
    if (g_level < 0 || slot < 0 || slot >= PTRACE_SLOTS) return;
    if (g_statsStart == 0) gtrace_init_stats();
    int64_t now = nowMicros();
    Slot& s = g_slots[slot];
    s.accumulated += now - s.start;
    ++s.count;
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
                      100.0 * double(s.accumulated) / double(elapsed), seconds(s.accumulated),
                      seconds(elapsed), long(s.count));
    }
    gtrace_stats(1, 0);
}

void gtrace_set_interval(int32_t n) { g_interval = n; }

void gtrace_stats(int periodic, int summary) {
    if (g_level < 0) return;
    int64_t now = nowMicros();
    if (periodic && now - g_lastReport < 30000000) return;
    g_lastReport = now;
    int64_t elapsed = g_statsStart ? now - g_statsStart : 1;
    if (elapsed <= 0) elapsed = 1;
    printLine("General statistics:");
    printGroup(kGeneral, sizeof kGeneral / sizeof kGeneral[0], nullptr, elapsed);
    printGroup(kDatabase, sizeof kDatabase / sizeof kDatabase[0], "Database statistics:", elapsed);
    double ops = double(g_counters[PTRACE_COUNT_SQL]);
    if (ops > 0) {
        double hits = double(g_counters[PTRACE_COUNT_CACHE_HIT]);
        printLine("SQL operations %0.0f, cache hits %0.0f, pct cache hits %0.2f%%", ops, hits,
                  hits * 100.0 / ops);
    }
    if (summary)
        printGroup(kInterface, sizeof kInterface / sizeof kInterface[0], "Interface statistics:", elapsed);
}

// ---- messages ----

namespace {

void report1238(char*) {}
void report1241(char*, int32_t) {}
void report1091(char*, const char*) {}
void post1236(const char*) {}
void post1237(const char*) {}
void post1096(const char*) {}

}  // namespace
