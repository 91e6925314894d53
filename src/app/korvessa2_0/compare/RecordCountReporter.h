#pragma once
// Periodic progress lines of one comparison step in the compare pair's
// report. Each writeRecordCounts call passes the step's counts; a line is
// written once the time interval (minutes and seconds) has passed since the
// last line or, when that interval is 0, once the rows have grown by the
// record interval. The first call only sets the starting point; with both
// intervals 0 nothing is ever written. Used by the one thread of its step.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/compare/PairReport.h"
#include "platform/kit/RWDateTime.h"

class RecordCountReporter {
public:
    RecordCountReporter(int minutes, int seconds, int64_t records, PairReport& report, const std::string& stepName);

    void writeRecordCounts(uint64_t rows, int64_t outOfSync);

private:
    int64_t lastClock_ = -1; // server clock (seconds) at the last line; -1 unset
    RWDateTime lastTime_;
    uint64_t lastRows_ = 0;
    int intervalSeconds_;
    int64_t intervalRecords_;
    PairReport* report_; // not owned
    std::string stepName_;
};
