#include "app/korvessa2_0/core/log/Logger.h"

#include <atomic>
#include <mutex>

#include "app/korvessa2_0/core/log/LoggerImp.h"

Logger* logger = nullptr;

namespace {

std::atomic<Logger*> theInstance{nullptr};
std::mutex instanceLock;

}  // namespace

Logger::Logger() : RWHandleBase(new LoggerImp()) {}

Logger::Logger(const char* path, int flags) : RWHandleBase(new LoggerImp(path, flags)) {}

Logger::~Logger()
{
    Logger* self = this;
    theInstance.compare_exchange_strong(self, nullptr);
}

LoggerImp& Logger::imp() const { return static_cast<LoggerImp&>(body()); }

Logger* Logger::instance(const char* path, int flags)
{
    std::lock_guard<std::mutex> lock(instanceLock);
    if (!theInstance.load())
        theInstance.store(new Logger(path, flags));
    return theInstance.load();
}

Logger* Logger::instance()
{
    std::lock_guard<std::mutex> lock(instanceLock);
    if (!theInstance.load())
        theInstance.store(new Logger());
    return theInstance.load();
}

bool Logger::log(Logger* target, Kind kind, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(target, kind, code, format, args);
    va_end(args);
    return true;
}

void Logger::vlog(Logger* target, Kind kind, int code, const char* format, va_list args)
{
    if (target && target->isValid())
        target->imp().vlog(kind, code, format, args);
}

bool Logger::openLogFile(const char* path) { return imp().openLogFile(path); }
