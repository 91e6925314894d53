/*
 * Pairs a source and a target Partition with the ids of their group and compare pair, in one body
 * shared by every copy of the handle.
 */
#include "app/korvessa2_0/run/plan/PartitionInfo.h"

#include "platform/kit/RWBodyBase.h"

class PartitionInfoImp : public RWBodyBase {
public:
    PartitionInfoImp(int32_t group, int32_t pair) : groupId(group), comparePairId(pair) { }

    // Each side is default-constructed, so each gets its own empty body at creation.
    Partition source;
    Partition target;
    int32_t groupId;
    int32_t comparePairId;
};

PartitionInfo::PartitionInfo(int32_t groupId, int32_t comparePairId)
    : RWHandleBase(new PartitionInfoImp(groupId, comparePairId))
{ }
PartitionInfo::~PartitionInfo() = default;

PartitionInfoImp& PartitionInfo::imp() const
{
    return static_cast<PartitionInfoImp&>(body());
}

Partition& PartitionInfo::getSrcPartition() const
{
    return imp().source;
}
// Stores the handle, so the stored side shares the caller's Partition body and later changes made
// through that Partition show up here.
void PartitionInfo::setSrcPartition(const Partition& partition)
{
    imp().source = partition;
}
Partition& PartitionInfo::getTargPartition() const
{
    return imp().target;
}
// Stores the handle the same way as the source side.
void PartitionInfo::setTargPartition(const Partition& partition)
{
    imp().target = partition;
}
int32_t PartitionInfo::getGroupId() const
{
    return imp().groupId;
}
void PartitionInfo::setGroupId(int32_t groupId)
{
    imp().groupId = groupId;
}
int32_t PartitionInfo::getComparePairId() const
{
    return imp().comparePairId;
}
void PartitionInfo::setComparePairId(int32_t comparePairId)
{
    imp().comparePairId = comparePairId;
}
