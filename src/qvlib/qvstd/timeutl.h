// Small time routines: sleeps, elapsed and duration texts, one stopwatch and
// the current time as seconds and microseconds since 1970.
#ifndef QVLIB_QVSTD_TIMEUTL_H
#define QVLIB_QVSTD_TIMEUTL_H

#include <cstdint>

// Seconds since 1 January 1970 UTC and microseconds 0..999999.
struct qvTimeval {
    int32_t tv_sec;
    int32_t tv_usec;
};

void qvSleepMilliseconds(int64_t milliseconds);
void qvSleep(int32_t hundredths);
const char* qvElapsedText(int64_t later, int64_t earlier);
const char* qvDurationText(int64_t later, int64_t earlier, int force);
long qvTimer(int start, const char* name);
int qvGetTimeOfDay(qvTimeval* tv);

#endif
