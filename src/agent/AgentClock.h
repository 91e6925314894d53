// The agent's clocks: monotonic microseconds for its timings and batch
// bounds, and the calling thread's CPU microseconds for the reader's tallies.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

inline int64_t nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline int64_t threadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}
