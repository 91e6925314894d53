#pragma once
// One compare pair a client names when it narrows a run: its group id and
// compare-pair id, and the base run of its delta comparison (0 for none).
// Ordered by group id, then compare-pair id, both as unsigned numbers; the
// delta run id takes no part in ordering or lookup, so a set or map of
// RunPairs holds at most one entry per compare pair.
#include <cstdint>
#include <tuple>

class RunPair {
public:
    RunPair() = default;
    RunPair(int32_t groupId, int32_t comparePairId, int32_t deltaRunId = 0)
        : groupId_(groupId), comparePairId_(comparePairId), deltaRunId_(deltaRunId)
    { }

    int32_t getGroupId() const { return groupId_; }
    void setGroupId(int32_t groupId) { groupId_ = groupId; }
    int32_t getComparePairId() const { return comparePairId_; }
    void setComparePairId(int32_t comparePairId) { comparePairId_ = comparePairId; }
    int32_t getDeltaRunId() const { return deltaRunId_; }
    void setDeltaRunId(int32_t deltaRunId) { deltaRunId_ = deltaRunId; }

    bool operator<(const RunPair& other) const
    {
        return std::make_tuple(uint32_t(groupId_), uint32_t(comparePairId_)) <
               std::make_tuple(uint32_t(other.groupId_), uint32_t(other.comparePairId_));
    }

private:
    int32_t groupId_ = 0;
    int32_t comparePairId_ = 0;
    int32_t deltaRunId_ = 0;
};
