/*
 * Holds a pair's two column handles and its column id; the constructor taking two columns copies
 * the handles, so the body shares those columns' bodies.
 */
#pragma once
// Body of a QVColumnPair.
#include <cstdint>

#include "app/korvessa2_0/defs/comparepair/QVColumn.h"
#include "app/korvessa2_0/defs/comparepair/QVColumnPair.h"
#include "platform/kit/RWBodyBase.h"

class QVColumnPairImp : public RWBodyBase {
public:
    QVColumnPairImp() = default;
    QVColumnPairImp(const QVColumn& src, const QVColumn& targ) : src_(src), targ_(targ) { }
    ~QVColumnPairImp() override;

private:
    friend class QVColumnPair;

    QVColumn src_;
    QVColumn targ_;
    int32_t columnId_ = 0;
};
