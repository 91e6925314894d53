#pragma once
// A report shared by several threads: its mutex is held for the whole of each
// open, close and print, so one print (which may carry several lines) is never
// split by another thread's output.

#include <cstdarg>
#include <string>

#include "app/korvessa2_0/run/report/ReportImp.h"
#include "platform/kit/RWMutexLock.h"

class ReportThreadedImp : public ReportImp {
public:
    explicit ReportThreadedImp(const std::string& fileName) : ReportImp(fileName) { }
    ~ReportThreadedImp() override = default;

    bool open() override;
    bool close() override;
    bool printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool vprintf(const char* format, va_list args) override __attribute__((format(printf, 2, 0)));

private:
    RWMutexLock mutex_;
};
