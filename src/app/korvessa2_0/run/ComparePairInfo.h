#pragma once
// The run-time record of one compare pair of a run: its live statistics and
// its report file. Copies share one body.
//
// So far it holds what the comparison engine writes to: the statistics
// handle (row and byte counters of the streams, under StatsHandleLock) and
// the compare-pair report. The run plan adds the job and group records and
// the file names.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/run/report/ReportThreaded.h"
#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "platform/kit/RWHandleBase.h"

class ComparePairInfoImp;

class ComparePairInfo : public RWHandleBase {
public:
    // The statistics of (job run id, group, compare pair) named after the
    // pair, and a report without a file name yet (prints are dropped until it
    // is named and opened).
    ComparePairInfo(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& pairName);

    RunningComparePairStatsHandle& getStatsHandle() const;
    Report& getReport() const;

private:
    ComparePairInfoImp& imp() const;
};
