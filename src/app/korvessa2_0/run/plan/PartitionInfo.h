#pragma once
// The partition overrides of one compare pair of a run: a source and a target
// Partition, with the pair's group id and compare-pair id. Copies share one
// body.
#include <cstdint>

#include "app/korvessa2_0/run/plan/Partition.h"
#include "platform/kit/RWHandleBase.h"

class PartitionInfoImp;

class PartitionInfo : public RWHandleBase {
public:
    PartitionInfo(int32_t groupId, int32_t comparePairId);
    ~PartitionInfo() override;

    Partition& getSrcPartition() const;
    void setSrcPartition(const Partition& partition);
    Partition& getTargPartition() const;
    void setTargPartition(const Partition& partition);
    int32_t getGroupId() const;
    void setGroupId(int32_t groupId);
    int32_t getComparePairId() const;
    void setComparePairId(int32_t comparePairId);

private:
    PartitionInfoImp& imp() const;
};
