/*
 * Forwards the calls of a logger handle to its LoggerImp body; the static log and vlog write
 * through the logger given to them and drop the entry when that logger is null or not valid.
 */
#include "app/korvessa2_0/core/log/Logger.h"

#include "app/korvessa2_0/core/log/LoggerImp.h"

Logger* logger = nullptr;

Logger::Logger() : RWHandleBase(new LoggerImp())
{ }

Logger::Logger(const char* path, int flags) : RWHandleBase(new LoggerImp(path, flags))
{ }

Logger::~Logger() = default;

LoggerImp& Logger::imp() const
{
    return static_cast<LoggerImp&>(body());
}

bool Logger::log(Logger* target, Kind kind, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(target, kind, code, format, args);
    va_end(args);
    // Returns true whether or not anything was written.
    return true;
}

void Logger::vlog(Logger* target, Kind kind, int code, const char* format, va_list args)
{
    // Entries logged before a logger exists, or after it is gone, are dropped without an error.
    if (target && target->isValid())
        target->imp().vlog(kind, code, format, args);
}

bool Logger::openLogFile(const char* path)
{
    return imp().openLogFile(path);
}
