#pragma once
// A client's view of running jobs, kept in the statistics-reader table under
// a 64-bit handle (StatsReaderFactory). Each read returns snapshots of the
// items that changed since the previous read plus those still in progress
// (StatsMgr::read). Copies share one reader.

#include <cstdint>
#include <vector>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/handles/StatsHandle.h"

class StatsReaderImp;

class StatsReader : public HandleObj {
public:
    // Job run id 0: all running jobs. Depth: levels below the job (for a
    // reader on a group or pair: below the group) that are reported.
    StatsReader(const RunID& runId, int32_t depth);
    StatsReader(const StatsReader& other) = default;
    StatsReader& operator=(const StatsReader& other) = default;
    ~StatsReader() override = default;

    // Logs what the reader watches.
    void dump() override;
    // False for a reader on a job that is not registered.
    bool isValid() const;
    std::vector<StatsHandle> read();

private:
    StatsReaderImp& imp() const;
};
