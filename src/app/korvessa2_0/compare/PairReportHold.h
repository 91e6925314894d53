#pragma once
// Holds back what the calling thread prints to reports while the hold lives.
// One side's work run on a helper thread beside the other side's (see
// rwSideBySide) prints into a hold; the run then writes what was held where
// the two sides' work, done one after the other, would have printed it, or
// drops it when that work would not have run. The report's lines and their
// order thus do not depend on which side is done first.
//
//   there: { PairReportHold hold; target.connect(); held = hold.take(); }
//   after both: report.printf("%s", held.c_str());
#include <cstdarg>
#include <string>

class PairReportHold {
public:
    // Holds this thread's prints from now on (a hold made while another is
    // active on the thread takes over until it ends).
    PairReportHold();
    // Ends the hold; what was not taken is dropped.
    ~PairReportHold();
    PairReportHold(const PairReportHold&) = delete;
    PairReportHold& operator=(const PairReportHold&) = delete;

    // The prints held so far, in order; the hold is empty afterwards.
    std::string take();

    // Called by a report's print: when the calling thread has a hold, the
    // formatted text goes into it (true) instead of the report.
    static bool keep(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

private:
    std::string text_;
    PairReportHold* previous_;
};
