/*
 * Keeps one side's partition override in a body shared by all copies of the handle; the name and
 * predicate go in and out as copies, the key range by reference.
 */
#include "app/korvessa2_0/run/plan/Partition.h"

#include "platform/kit/RWBodyBase.h"

class PartitionImp : public RWBodyBase {
public:
    std::string name;
    std::string whereClause;
    QVEnscribePartition range;
};

// Unlike JobInfo and GroupInfo, the default constructor makes a body, so a new Partition is usable
// at once.
Partition::Partition() : RWHandleBase(new PartitionImp())
{ }
Partition::~Partition() = default;

PartitionImp& Partition::imp() const
{
    return static_cast<PartitionImp&>(body());
}

std::string Partition::getName() const
{
    return imp().name;
}
void Partition::setName(const std::string& name)
{
    imp().name = name;
}
std::string Partition::getWhereClause() const
{
    return imp().whereClause;
}
void Partition::setWhereClause(const std::string& predicate)
{
    imp().whereClause = predicate;
}
QVEnscribePartition& Partition::getEnscribePartition() const
{
    return imp().range;
}
void Partition::setEnscribePartition(const QVEnscribePartition& range)
{
    imp().range = range;
}
