#pragma once
// A key-range partition of an Enscribe file: first and last key, written as
// text (ASCII, the default) or in hexadecimal, and the partition's name.
// Copies share one body.
#include <string>

#include "platform/kit/RWHandleBase.h"

class QVEnscribePartitionImp;

class QVEnscribePartition : public RWHandleBase {
public:
    QVEnscribePartition();
    QVEnscribePartition(const QVEnscribePartition& other);
    QVEnscribePartition& operator=(const QVEnscribePartition& other);
    ~QVEnscribePartition() override;

    bool isAscii() const;
    void setAscii(bool ascii);
    std::string getStartKey() const;
    void setStartKey(std::string startKey);
    std::string getEndKey() const;
    void setEndKey(std::string endKey);
    std::string getName() const;
    void setName(std::string name);
    // True when both keys are empty.
    bool isEmpty() const;

private:
    QVEnscribePartitionImp& imp() const;
};
