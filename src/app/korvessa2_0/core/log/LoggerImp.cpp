#include "app/korvessa2_0/core/log/LoggerImp.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWDateTime.h"
#include "qvlib/qvlog/msgContext.h"

namespace {

const char* const kindLabels[] = {"KORVESSA INFO   ", "KORVESSA ERROR  ", "KORVESSA WARNING"};

const char* kindLabel(int kind)
{
    // A kind outside the table is written as information rather than read
    // past the table's end.
    return kind >= 0 && kind < 3 ? kindLabels[kind] : kindLabels[0];
}

void writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

// The whole entry goes out in one write(2) behind whatever the stream still
// buffers: a stream that flushes at every line feed would send the leading
// line feed alone, and another writer on the same console or file (a second
// logger, a second server) could then put its entry on this entry's line.
// Entries that fit are built on the stack, so that the crash handler's
// entries need no allocation.
void writeEntry(FILE* target, const char* stamp, int kind, int code, const char* format, va_list args)
{
    char local[4096];
    int headLength = std::snprintf(local, sizeof local, "\n%s %s %6.6d ", stamp, kindLabel(kind), code);
    if (headLength < 0)
        headLength = 0;
    va_list copy;
    va_copy(copy, args);
    const int bodyLength =
        std::vsnprintf(local + headLength, sizeof local - static_cast<size_t>(headLength), format, copy);
    va_end(copy);
    std::fflush(target);
    const size_t length = static_cast<size_t>(headLength) + static_cast<size_t>(bodyLength > 0 ? bodyLength : 0);
    if (length < sizeof local) {
        writeAll(fileno(target), local, length);
        return;
    }
    std::string entry(local, static_cast<size_t>(headLength));
    entry.resize(length + 1);
    va_copy(copy, args);
    std::vsnprintf(&entry[static_cast<size_t>(headLength)], static_cast<size_t>(bodyLength) + 1, format, copy);
    va_end(copy);
    entry.resize(length);
    writeAll(fileno(target), entry.data(), entry.size());
}

} // namespace

LoggerImp::LoggerImp() : file_(nullptr), flags_(Logger::ToStdout)
{ }

LoggerImp::LoggerImp(const char* path, int flags) : file_(nullptr), flags_(flags)
{
    if (!path || !*path)
        return;
    path_ = path;
    file_ = std::fopen(path, "a");
    if (!file_) {
        if (flags_ & Logger::ToStdout) {
            std::fprintf(stdout, "Cannot open log file '%s' for append", path);
            std::fflush(stdout);
        }
        if (flags_ & Logger::ToStderr) {
            std::fprintf(stderr, "Cannot open log file '%s' for append", path);
            std::fflush(stderr);
        }
        flags_ &= ~Logger::ToFile;
    }
}

LoggerImp::~LoggerImp()
{
    if (file_)
        std::fclose(file_);
}

bool LoggerImp::log(int kind, int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(kind, code, format, args);
    va_end(args);
    return true;
}

namespace {

// Set when the process is crashing: the crashing thread may be the one that
// holds the entry lock, so entries then wait for it only a short while.
std::atomic<bool> crashing{false};

} // namespace

void Logger::enterCrashMode()
{
    crashing = true;
}

bool LoggerImp::acquireEntryLock()
{
    const long self = syscall(SYS_gettid);
    if (crashing) {
        // The crashing thread may have died inside an entry: it must not wait
        // for itself, and others wait only briefly.
        if (entryOwner_ == self)
            return false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (lock_.tryAcquire()) {
                entryOwner_ = self;
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    lock_.acquire();
    entryOwner_ = self;
    return true;
}

void LoggerImp::releaseEntryLock()
{
    entryOwner_ = 0;
    lock_.release();
}

void LoggerImp::vlog(int kind, int code, const char* format, va_list args)
{
    const RWDateTime now = RWDateTime::now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", now.year(), now.month(), now.dayOfMonth(),
                  now.hour(), now.minute(), now.second());
    const bool locked = acquireEntryLock();
    if (flags_ & Logger::ToStdout)
        writeEntry(stdout, stamp, kind, code, format, args);
    if (flags_ & Logger::ToStderr)
        writeEntry(stderr, stamp, kind, code, format, args);
    if ((flags_ & Logger::ToFile) && file_)
        writeEntry(file_, stamp, kind, code, format, args);
    if (locked)
        releaseEntryLock();
}

bool LoggerImp::openLogFile(const char* path)
{
    if (!path || !*path)
        return false;
    FILE* file = std::fopen(path, "a");
    if (!file) {
        const int error = errno;
        CErrorContext* context = CErrorContext::GetErrorContext();
        errno = error;
        const char* text = context ? context->GetOSErrorText(0) : "";
        log(Logger::Error, 0, "Cannot open log file '%s' for append.\nError (%s)", path, text);
        return false;
    }
    log(Logger::Info, 0, "Closing log file '%s'.\nOpening log file '%s'.", path_.c_str(), path);
    // Under the lock, so that an entry of another thread never meets a closed stream.
    RWMutexLock::LockGuard guard(lock_);
    if (file_)
        std::fclose(file_);
    file_ = file;
    path_ = path;
    flags_ |= Logger::ToFile;
    return true;
}
