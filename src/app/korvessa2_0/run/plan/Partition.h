#pragma once
// One side's partition override for a run: the name of one of the compare
// pair's partitions, or an SQL predicate (a where clause without "WHERE"), or
// an Enscribe key range. All three are empty at creation. Copies share one
// body.
#include <string>

#include "app/korvessa2_0/defs/comparepair/QVEnscribePartition.h"
#include "platform/kit/RWHandleBase.h"

class PartitionImp;

class Partition : public RWHandleBase {
public:
    Partition();
    ~Partition() override;

    std::string getName() const;
    void setName(const std::string& name);
    std::string getWhereClause() const;
    void setWhereClause(const std::string& predicate);
    // The key range, changed in place.
    QVEnscribePartition& getEnscribePartition() const;
    void setEnscribePartition(const QVEnscribePartition& range);

private:
    PartitionImp& imp() const;
};
