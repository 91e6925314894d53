/*
 * Implements DeltaInfo as a handle over a DeltaInfoImp body holding one partition's id, names,
 * starting key, change id, timestamp, three counts and creation id. Each getter reads and each
 * setter writes that body. Copies made by the copy constructor or by assignment share the body, so
 * a change made through one copy is seen through the others.
 */
#include "app/korvessa2_0/engine/DeltaInfo.h"

#include <utility>

#include "platform/kit/RWBodyBase.h"

class DeltaInfoImp : public RWBodyBase {
public:
    // Only the partition id comes from the constructor; texts start empty and counts start at 0.
    explicit DeltaInfoImp(int32_t partitionId) : partitionId(partitionId) { }

    int32_t partitionId;
    // TableInfo::checkDeltaPartitions compares name, physical name and starting key with the
    // pair's recorded values whenever those recorded values are not empty.
    std::string name;
    std::string physicalName;
    std::string startingKey;
    std::string changeId;
    // Kept as text; nothing here parses it.
    std::string timestamp;
    int64_t rowsProcessed = 0;
    int64_t rowsSkipped = 0;
    int64_t blocksSkipped = 0;
    std::string partitionCreationId;
};

DeltaInfo::DeltaInfo() : RWHandleBase(new DeltaInfoImp(0))
{ }
DeltaInfo::DeltaInfo(int32_t partitionId) : RWHandleBase(new DeltaInfoImp(partitionId))
{ }
DeltaInfo::DeltaInfo(const DeltaInfo& other) : RWHandleBase(other)
{ }
// Assignment drops this handle's body in favour of other's.
DeltaInfo& DeltaInfo::operator=(const DeltaInfo& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
DeltaInfo::~DeltaInfo() = default;

DeltaInfoImp& DeltaInfo::imp() const
{
    return static_cast<DeltaInfoImp&>(body());
}

int32_t DeltaInfo::getPartitionId() const
{
    return imp().partitionId;
}
// checkDeltaPartitions matches recorded partitions by this id, so changing it changes which
// recorded partition this one pairs with.
void DeltaInfo::setPartitionId(int32_t partitionId)
{
    imp().partitionId = partitionId;
}
std::string DeltaInfo::getName() const
{
    return imp().name;
}
void DeltaInfo::setName(std::string name)
{
    imp().name = std::move(name);
}
std::string DeltaInfo::getPhysicalName() const
{
    return imp().physicalName;
}
void DeltaInfo::setPhysicalName(std::string physicalName)
{
    imp().physicalName = std::move(physicalName);
}
std::string DeltaInfo::getStartingKey() const
{
    return imp().startingKey;
}
void DeltaInfo::setStartingKey(std::string startingKey)
{
    imp().startingKey = std::move(startingKey);
}
std::string DeltaInfo::getChangeId() const
{
    return imp().changeId;
}
void DeltaInfo::setChangeId(std::string changeId)
{
    imp().changeId = std::move(changeId);
}
std::string DeltaInfo::getTimestamp() const
{
    return imp().timestamp;
}
void DeltaInfo::setTimestamp(std::string timestamp)
{
    imp().timestamp = std::move(timestamp);
}
int64_t DeltaInfo::getRowsProcessed() const
{
    return imp().rowsProcessed;
}
void DeltaInfo::setRowsProcessed(int64_t rows)
{
    imp().rowsProcessed = rows;
}
int64_t DeltaInfo::getRowsSkipped() const
{
    return imp().rowsSkipped;
}
void DeltaInfo::setRowsSkipped(int64_t rows)
{
    imp().rowsSkipped = rows;
}
int64_t DeltaInfo::getBlocksSkipped() const
{
    return imp().blocksSkipped;
}
void DeltaInfo::setBlocksSkipped(int64_t blocks)
{
    imp().blocksSkipped = blocks;
}
std::string DeltaInfo::getPartitionCreationId() const
{
    return imp().partitionCreationId;
}
void DeltaInfo::setPartitionCreationId(std::string id)
{
    imp().partitionCreationId = std::move(id);
}
