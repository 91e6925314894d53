#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWMutexLock.h"

struct soap;

// Body of the Logger: the open log file, its path, the target bits and the
// lock that keeps entries whole.
class LoggerImp : public RWBodyBase {
public:
    LoggerImp();
    LoggerImp(const char* path, int flags);
    ~LoggerImp() override;

    bool log(int kind, int code, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void vlog(int kind, int code, const char* format, va_list args) __attribute__((format(printf, 4, 0)));
    bool openLogFile(const char* path);
    bool printSoapFault(struct soap* soap);

    int flags() const { return flags_; }
    const std::string& path() const { return path_; }

private:
    // The entry lock; in crash mode it is waited for only briefly (false:
    // not taken, the entry is written without it).
    bool acquireEntryLock();
    void releaseEntryLock();

    FILE* file_;
    std::string path_;
    int flags_;
    RWMutexLock lock_;
    // The thread (kernel id) that holds lock_ for an entry, 0 when none.
    std::atomic<long> entryOwner_{0};
};
