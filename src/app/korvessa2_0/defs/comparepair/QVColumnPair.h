#pragma once
// A source column and a target column compared with each other, with the
// pair's position in its list as the repository stores it. Copies share one
// body.
#include <cstdint>

#include "app/korvessa2_0/defs/comparepair/QVColumn.h"
#include "platform/kit/RWHandleBase.h"

class QVColumnPairImp;

class QVColumnPair : public RWHandleBase {
public:
    // Two new empty columns.
    QVColumnPair();
    // A pair sharing the bodies of the two columns.
    QVColumnPair(const QVColumn& src, const QVColumn& targ);
    QVColumnPair(const QVColumnPair& other);
    QVColumnPair& operator=(const QVColumnPair& other);
    ~QVColumnPair() override;

    QVColumn& getSrc();
    const QVColumn& getSrc() const;
    QVColumn& getTarg();
    const QVColumn& getTarg() const;
    // Written by the persistence: the position when a list is stored, the
    // stored position when it is loaded.
    void setColumnId(int32_t columnId);

private:
    QVColumnPairImp& imp() const;
};
