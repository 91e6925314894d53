#pragma once
// The live statistics body of a job run, run id (job run id, 0, 0).

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/PairCountStatsHandleImp.h"

class JobStatsHandleImp : public PairCountStatsHandleImp {
public:
    JobStatsHandleImp(uint32_t jobRunId, const std::string& name) : PairCountStatsHandleImp(jobRunId, name, kindJob, 0)
    { }
    JobStatsHandleImp* snapshot() const override;
};
