#pragma once
// A report that lets another thread print a line (kOtherLine) into it after a
// print reaches it, before that print returns: after the first print only,
// or after every one. A writer that printed a block of lines in pieces finds
// that line inside its block.
#include <atomic>
#include <cstdarg>
#include <string>
#include <thread>

#include "app/korvessa2_0/run/report/Report.h"
#include "app/korvessa2_0/run/report/ReportImp.h"

inline const char kOtherLine[] = "<another thread's line>\n";

class InterruptedReport : public Report {
public:
    enum When { AfterFirstPrint, AfterEveryPrint };

    explicit InterruptedReport(const std::string& fileName, When when = AfterFirstPrint)
        : Report(new Imp(fileName, when))
    { }

private:
    class Imp : public ReportImp {
    public:
        Imp(const std::string& fileName, When when) : ReportImp(fileName), when_(when) { }
        bool vprintf(const char* format, va_list args) override
        {
            const bool result = ReportImp::vprintf(format, args);
            // The other thread's own print comes back here: it is not
            // interrupted in turn. Several of the report's threads may print
            // at once, so what marks it is that thread's own.
            if (otherThread_ || (when_ == AfterFirstPrint && interrupted_.exchange(true)))
                return result;
            std::thread other([this] {
                otherThread_ = true;
                ReportImp::printf("%s", kOtherLine);
            });
            other.join();
            return result;
        }

    private:
        const When when_;
        std::atomic<bool> interrupted_{false};
        static inline thread_local bool otherThread_ = false;
    };
};

// What follows the line that holds `start` first ("" when no line does).
inline std::string textAfterLine(const std::string& text, const std::string& start)
{
    const size_t at = text.find(start);
    const size_t end = at == std::string::npos ? at : text.find('\n', at);
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}
