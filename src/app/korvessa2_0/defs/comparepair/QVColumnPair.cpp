/*
 * Implements QVColumnPair as a handle over a QVColumnPairImp that holds two QVColumn handles and a
 * column id. The getters return references to the body's handles, so a change through getSrc or
 * getTarg, or an assignment to the returned column, reaches every copy of the pair.
 */
#include "app/korvessa2_0/defs/comparepair/QVColumnPair.h"

#include "app/korvessa2_0/defs/comparepair/QVColumnPairImp.h"

QVColumnPairImp::~QVColumnPairImp() = default;

QVColumnPair::QVColumnPair() : RWHandleBase(new QVColumnPairImp())
{ }
QVColumnPair::QVColumnPair(const QVColumn& src, const QVColumn& targ) : RWHandleBase(new QVColumnPairImp(src, targ))
{ }
QVColumnPair::QVColumnPair(const QVColumnPair& other) : RWHandleBase(other)
{ }

QVColumnPair& QVColumnPair::operator=(const QVColumnPair& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVColumnPair::~QVColumnPair() = default;

QVColumnPairImp& QVColumnPair::imp() const
{
    return static_cast<QVColumnPairImp&>(body());
}

QVColumn& QVColumnPair::getSrc()
{
    return imp().src_;
}
const QVColumn& QVColumnPair::getSrc() const
{
    return imp().src_;
}
QVColumn& QVColumnPair::getTarg()
{
    return imp().targ_;
}
const QVColumn& QVColumnPair::getTarg() const
{
    return imp().targ_;
}
void QVColumnPair::setColumnId(int32_t columnId)
{
    imp().columnId_ = columnId;
}
