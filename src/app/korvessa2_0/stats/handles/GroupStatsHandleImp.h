#pragma once
// The live statistics body of a group run, run id (job run id, group, 0).

#include <cstdint>
#include <string>

#include "app/korvessa2_0/stats/handles/PairCountStatsHandleImp.h"

class GroupStatsHandleImp : public PairCountStatsHandleImp {
public:
    GroupStatsHandleImp(uint32_t jobRunId, uint32_t groupNum, const std::string& name)
        : PairCountStatsHandleImp(jobRunId, name, kindGroup, groupNum)
    { }
    GroupStatsHandleImp* snapshot() const override;
};
