/*
 * Holds the fields of one Enscribe partition behind a QVEnscribePartition handle, the friend class
 * that alone reaches them; ascii_ starts true and the strings empty.
 */
#pragma once
// Body of a QVEnscribePartition.
#include <string>

#include "app/korvessa2_0/defs/comparepair/QVEnscribePartition.h"
#include "platform/kit/RWBodyBase.h"

class QVEnscribePartitionImp : public RWBodyBase {
public:
    QVEnscribePartitionImp() = default;
    ~QVEnscribePartitionImp() override;

private:
    friend class QVEnscribePartition;

    bool ascii_ = true;
    std::string startKey_;
    std::string endKey_;
    std::string name_;
};
