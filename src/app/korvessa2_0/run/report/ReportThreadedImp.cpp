/*
 * Each public operation takes the mutex, then runs ReportImp's unlocked step.
 */
#include "app/korvessa2_0/run/report/ReportThreadedImp.h"

bool ReportThreadedImp::open()
{
    RWMutexLock::LockGuard guard(mutex_);
    return openFile();
}

bool ReportThreadedImp::close()
{
    RWMutexLock::LockGuard guard(mutex_);
    return closeFile();
}

// printf takes no lock itself. vprintf takes it, so the lock is taken exactly once per print.
bool ReportThreadedImp::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool result = vprintf(format, args);
    va_end(args);
    return result;
}

bool ReportThreadedImp::vprintf(const char* format, va_list args)
{
    RWMutexLock::LockGuard guard(mutex_);
    return write(format, args);
}
