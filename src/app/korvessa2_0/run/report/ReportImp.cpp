#include "app/korvessa2_0/run/report/ReportImp.h"

#include <cerrno>
#include <cstring>

#include "app/korvessa2_0/compare/PairReportHold.h"

ReportImp::~ReportImp()
{
    closeFile();
}

bool ReportImp::open()
{
    return openFile();
}

bool ReportImp::close()
{
    return closeFile();
}

bool ReportImp::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool result = vprintf(format, args);
    va_end(args);
    return result;
}

bool ReportImp::vprintf(const char* format, va_list args)
{
    return write(format, args);
}

// An open report that is opened again is closed first, so its stream is not
// lost; the new open then truncates the file as any open does.
bool ReportImp::openFile()
{
    if (fileName_.empty())
        return false;
    closeFile();
    file_ = std::fopen(fileName_.c_str(), "w");
    if (file_ == nullptr) {
        lastError_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool ReportImp::closeFile()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    return true;
}

// Write and flush errors are not reported: a report never stops a run. A
// thread whose prints are held (PairReportHold) writes nothing yet.
bool ReportImp::write(const char* format, va_list args)
{
    if (PairReportHold::keep(format, args))
        return true;
    if (file_ != nullptr) {
        std::vfprintf(file_, format, args);
        std::fflush(file_);
    }
    return true;
}
