#pragma once
// A plain-text report file: each print is written and flushed at once. Takes
// no lock of its own (ReportThreadedImp adds one).

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/kit/RWBodyBase.h"

class ReportImp : public RWBodyBase {
public:
    explicit ReportImp(const std::string& fileName) : fileName_(fileName) { }
    // Closes the file when it is still open.
    ~ReportImp() override;

    virtual bool open();
    virtual bool close();
    virtual bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    std::string getLastError() const { return lastError_; }
    void setFileName(const std::string& fileName) { fileName_ = fileName; }
    std::string getFileName() const { return fileName_; }

protected:
    // The unlocked work of each operation, for the threaded kind to wrap.
    bool openFile();
    bool closeFile();
    bool write(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

private:
    std::FILE* file_ = nullptr;
    std::string fileName_;
    std::string lastError_;
};
