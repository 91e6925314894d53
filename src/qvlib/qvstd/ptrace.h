// Performance trace: a trace file started with a level, stamped lines filtered
// by level, and timing slots reported as shares of the elapsed time.
#pragma once

#include <cstdint>
#include <cstdio>

enum {
    PTRACE_KIND_PLAIN = 0, // the format printed as it is
    PTRACE_KIND_STAMPED = 1, // a stamped, formatted line
    PTRACE_KIND_DDL_PLAIN = 2, // kinds 0 and 1 of a DDL line
    PTRACE_KIND_DDL_STAMPED = 3,

    PTRACE_SLOTS = 69,
    PTRACE_COUNTERS = 64,
    PTRACE_COUNT_SQL = 61,
    PTRACE_COUNT_CACHE_HIT = 62,
};

int gtrace_start(const char* fileName, int32_t level, char* messageOut, int32_t ddlMode, int32_t index);
int close_trace(FILE** target, char* messageOut, const char* name);
int gtrace_report(char* messageOut, int32_t index);
int print_message(int32_t level, int32_t kind, char* messageOut, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int writeTrace(const char* text, FILE* file, const char* name);
const char* gtrace_elapsed(int reset);

void gtrace_init_stats();
void gtrace_count(int32_t counter);
void gtrace_start_timer(int32_t slot);
void gtrace_stop_timer(int32_t slot, const char* labelFormat, ...) __attribute__((format(printf, 2, 3)));
void gtrace_set_interval(int32_t n);
void gtrace_stats(int periodic, int summary);

// The current trace level (-1 = off).
int32_t gtrace_level();
