// Debug trace output and the library's internal assertions.
//
// Every library module guards a trace call with TDEBUG_on(mask): the call is
// made only when tracing is active and the level mask has the call's bit. The
// server never initialises tracing, so the guards stay false there.
#ifndef QVLIB_QVSTD_TDEBUG_H
#define QVLIB_QVSTD_TDEBUG_H

#include <cstdint>
#include <cstdio>
#include <ctime>

// Level mask groups.
enum { TDEBUG_INF = 0x000F, TDEBUG_DTL = 0x00F0, TDEBUG_SYS = 0x0F00, TDEBUG_UTL = 0xF000 };

enum { TDEBUG_MAX_MODULES = 50, TDEBUG_NAME_LEN = 256, TDEBUG_MAX_FILES = 100 };

// Process-wide trace state (no lock: see the module notes).
struct TDEBUG_State {
    int16_t tracingOn;
    int16_t structuresOn;
    int16_t initialised; // the settings were read
    int16_t suspended;
    int16_t closedAtExit;
    int16_t logMode;
    uint32_t levelMask;
    int16_t hexMode;
    int16_t truncateData; // default 1
    int32_t maxBuffer; // default 100000
    int32_t maxFiles; // default 100
    int32_t maxLines; // default 500000
    int32_t moduleCount;
    char modules[TDEBUG_MAX_MODULES][TDEBUG_NAME_LEN];
    int16_t assertInProgress;
};

// The trace file record.
struct TDEBUG_File {
    int16_t open;
    int32_t lines;
    FILE* stream;
    int32_t index;
    char names[TDEBUG_MAX_FILES][TDEBUG_NAME_LEN]; // 255 characters and a terminator
};

extern TDEBUG_State g_tdebugState;
extern TDEBUG_File g_tdebugFile;

// Tracing is on, the settings were read, not suspended, not closed at exit.
inline bool TDEBUG_isActive()
{
    return g_tdebugState.tracingOn && g_tdebugState.initialised && !g_tdebugState.suspended &&
           !g_tdebugState.closedAtExit;
}

// The guard of a trace call: one flag test and one mask test.
inline bool TDEBUG_on(uint32_t mask)
{
    return g_tdebugState.tracingOn && (g_tdebugState.levelMask & mask) != 0;
}

void TDEBUG_setHexMode(int flag);

void TDEBUG_traceString(const char* file, long line, const char* text);
void TDEBUG_traceNumber(const char* file, long line, const char* text, int64_t value);
void TDEBUG_traceData(const char* file, long line, const char* text, int mode, const void* data, int64_t length);
void TDEBUG_traceDump(const char* file, long line, const char* text, const void* data, int64_t length);
void TDEBUG_traceIdString(const char* file, long line, long id, const char* text);
void TDEBUG_traceIdNumber(const char* file, long line, long id, const char* text, int64_t value);
void TDEBUG_traceIdData(const char* file, long line, long id, const char* text, int mode, const void* data,
                        int64_t length);
void TDEBUG_traceIdDump(const char* file, long line, long id, const char* text, const void* data, int64_t length);

void TDEBUG_writeLine(const char* text);
void TDEBUG_writeNumber(const char* text, int64_t value);
void TDEBUG_writeData(const char* text, const void* data, int64_t length);
void TDEBUG_writeDump(const char* text, const void* data, int64_t length);

// Reports a failed internal assertion; a second one ends the process (status 1).
void TDEBUG_assert(const char* expression, const char* file, long line);
// Reports a trace-facility error as message 1240.
void m_doWriteErrorMsg(const char* text);

size_t TDEBUG_strLength(const char* text);
char* TDEBUG_lower(char* text);
char* TDEBUG_upper(char* text);

struct tm* qvLocalTime(int64_t t, struct tm* out);
struct tm* qvGmTime(int64_t t, struct tm* out);
int64_t qvMkTime(struct tm* fields);

// Trace file rotation: builds the names from a base name, picks the file to
// continue, switches to the next file, opens the current one.
void TDEBUG_buildFileNames(const char* baseName);
void TDEBUG_selectCurrentFile();
int TDEBUG_switch();
int TDEBUG_openCurrent(int append);
void TDEBUG_closeFile();
// Restores the defaults: tracing off, file closed, limits at their defaults.
void TDEBUG_reset();
// Marks the settings read and switches tracing on or off (used by the
// settings reader and by programs and tests that set tracing up directly).
void TDEBUG_start(int tracingOn);

// ---- Settings and commands ----
// INI file of the settings ("traceini" by default).
extern char m_sTraceIniFile[256];

// Reads the settings once per process from the INI file's section (or, when
// there is no such file or section, from environment variables of the same
// names); "Tracing initialization failed" is reported when that fails.
void TDEBUG_initialize(const char* iniFile, const char* section);
// The INI path (null: "traceini") and the section, the base name of the
// section argument (null: "traceini"), so a program passes its own path.
void TDEBUG_setIniFile(const char* iniFile, const char* section);
// 0 read, 1 failed (also when not requested or already read).
int TDEBUG_readSettings();
// Runs one trace command (1 to 100 characters) and writes its result text
// (at most 100 + 80 characters). 0 done, 1 failed.
int TDEBUG_command(const char* command, int16_t* isTracing, char* result);
void TDEBUG_statusText(const char* command, char* result);
// Suspends (levels 20001-20004: inf, dtl, sys, utl) unless a finer level is on.
void TDEBUG_suspend(int level);
void TDEBUG_resume(int level);
// Clears what the settings reader recorded (called by TDEBUG_reset).
void TDEBUG_resetSettings();

#endif
