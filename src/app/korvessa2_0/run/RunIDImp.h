/*
 * Stores a run identifier's three numbers in const fields and masks the group and compare-pair
 * numbers to their low 16 bits on construction, so group 65537 becomes 1. The run id is kept
 * whole.
 */
#pragma once
// The numbers of one run identifier; never changed after construction.

#include <cstdint>

#include "platform/kit/RWBodyBase.h"

class RunIDImp : public RWBodyBase {
public:
    RunIDImp(uint32_t runId, uint32_t groupNum, uint32_t comparePairNum)
        : runId_(runId), groupNum_(groupNum & 0xFFFFu), comparePairNum_(comparePairNum & 0xFFFFu)
    { }
    ~RunIDImp() override = default;

    uint32_t runId() const { return runId_; }
    uint32_t groupNum() const { return groupNum_; }
    uint32_t comparePairNum() const { return comparePairNum_; }

private:
    const uint32_t runId_;
    const uint32_t groupNum_; // below 65536
    const uint32_t comparePairNum_; // below 65536
};
