// Time utilities.
#include "qvlib/qvstd/timeutl.h"

#include <cstdio>
#include <ctime>
#include <sched.h>
#include <time.h>

#include "qvlib/qvstd/tdebug.h"

void qvSleepMilliseconds(int64_t milliseconds)
{
    // Only the low 32 bits reach the sleep, as a 32-bit unsigned count.
    uint32_t ms = static_cast<uint32_t>(milliseconds);
    // A count of 0 gives up the processor once instead of sleeping.
    if (ms == 0) {
        sched_yield();
        return;
    }
    struct timespec ts;
    // 2500 ms splits into 2 s and 500000000 ns.
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // When a signal interrupts nanosleep, it stores the time still left in ts, so the loop sleeps
    // only the rest.
    while (nanosleep(&ts, &ts) != 0) { }
}

void qvSleep(int32_t hundredths)
{
    // Hundredths of a second become milliseconds: 25 gives 250.
    qvSleepMilliseconds(static_cast<int64_t>(hundredths) * 10);
}

const char* qvElapsedText(int64_t later, int64_t earlier)
{
    // One buffer serves every call, so each call overwrites the text the previous one returned.
    static char text[32];
    int64_t diff = later - earlier;
    short h, m, s;
    // Differences of 100 hours or more show as 99:59:59, so the hours keep two digits.
    if (diff >= 100 * 3600) {
        h = 99;
        m = 59;
        s = 59;
    } else {
        // The difference is in seconds: 3725 gives 01:02:05.
        h = static_cast<short>(diff / 3600);
        m = static_cast<short>((diff % 3600) / 60);
        s = static_cast<short>(diff % 60);
    }
    std::snprintf(text, sizeof(text), "%02hd:%02hd:%02hd", h, m, s);
    return text;
}

const char* qvDurationText(int64_t later, int64_t earlier, int force)
{
    static char text[64];
    int64_t diff = later - earlier;
    // With force set, a negative difference is formatted anyway instead of giving "unknown".
    if (diff < 0 && force == 0) {
        std::snprintf(text, sizeof(text), "unknown");
        return text;
    }
    // The difference is in microseconds and the fraction of a second is dropped, so 3725999999
    // gives 01:02:05.
    int64_t secs = diff / 1000000;
    long h = static_cast<long>(secs / 3600);
    long m = static_cast<long>((secs % 3600) / 60);
    long s = static_cast<long>(secs % 60);
    std::snprintf(text, sizeof(text), "%02ld:%02ld:%02ld", h, m, s);
    return text;
}

long qvTimer(int start, const char* name)
{
    // There is one start time for the whole process, so a start from any caller resets it for
    // every later stop.
    static time_t started = 0;
    if (name == nullptr)
        name = "";
    if (start) {
        std::printf("starting timer - %s\n", name);
        started = std::time(nullptr);
        return 0;
    }
    long elapsed = static_cast<long>(std::time(nullptr) - started);
    std::printf("stopping timer - elapsed time %ld secs - %s\n", elapsed, name);
    return elapsed;
}

int qvGetTimeOfDay(qvTimeval* tv)
{
    // After the assert a null pointer is still skipped, and the function returns 0 in every case.
    if (tv == nullptr)
        TDEBUG_assert("tv != NULL", __FILE__, __LINE__);
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    if (tv != nullptr) {
        tv->tv_sec = static_cast<int32_t>(ts.tv_sec);
        tv->tv_usec = static_cast<int32_t>(ts.tv_nsec / 1000);
    }
    return 0;
}
