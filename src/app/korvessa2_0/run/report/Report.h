#pragma once
// A plain-text report file of a job, group or compare pair. Opening creates or
// truncates the file; while it is open every print is written and flushed at
// once, so the file on disk is complete up to the last print. Prints while the
// report is not open (never opened, failed to open, closed) are dropped and
// still answer true. Copies share one file; the last copy closes it.
//
// The system creates only ReportThreaded reports, which several threads may
// print to at once.

#include <cstdarg>
#include <string>

#include "platform/kit/RWHandleBase.h"

class MetaStats;
class ReportImp;

class Report : public RWHandleBase {
public:
    explicit Report(const std::string& fileName);
    ~Report() override = default;

    // False when the file name is empty (last error unchanged) or the file
    // cannot be opened (last error = the system's text for the error).
    virtual bool open();
    // Always true; closing a closed report does nothing.
    virtual bool close();
    virtual bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Report writers of the comparison engine.
    // An agent's row-hash performance statistics of one side, with the
    // figures derived from them; written when the side's stream ends.
    bool writeRowHashStatistics(const MetaStats& stats);

    std::string getLastError() const;
    // Replaces the file name; used before opening.
    void setFileName(const std::string& fileName);
    std::string getFileName() const;

protected:
    explicit Report(ReportImp* body);

private:
    ReportImp& imp() const;
};
