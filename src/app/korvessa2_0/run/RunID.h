#pragma once
// Names one item of a run: a job run (r, 0, 0), one of its groups (r, g, 0) or
// one compare pair of a group (r, g, p). Copies share one immutable body.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"

class RunIDImp;

class RunID : public RWHandleBase {
public:
    // The group and compare-pair numbers are cut to their low 16 bits.
    RunID(uint32_t runId, uint32_t groupNum, uint32_t comparePairNum);
    // Parses "(a, b, c)"; a text that does not parse gives (0, 0, 0).
    RunID(const char* text, size_t length);
    RunID(const RunID& other) = default;
    RunID& operator=(const RunID& other) = default;
    ~RunID() override = default;

    uint32_t getRunId() const;
    uint32_t getGroupNum() const;
    uint32_t getComparePairNum() const;

    // "runid=(r, g, p)".
    std::string asString() const;

    bool operator==(const RunID& other) const;
    bool operator!=(const RunID& other) const { return !(*this == other); }
    bool operator<(const RunID& other) const;

private:
    const RunIDImp& imp() const;
};
