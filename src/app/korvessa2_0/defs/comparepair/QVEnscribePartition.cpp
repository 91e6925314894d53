/*
 * QVEnscribePartition is a handle whose accessors read and write fields of a shared
 * QVEnscribePartitionImp body. The default constructor makes a new body. Copy construction and
 * assignment go through RWHandleBase and share the body, so a setter called on one copy is seen
 * through every copy.
 */
#include "app/korvessa2_0/defs/comparepair/QVEnscribePartition.h"

#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVEnscribePartitionImp.h"

QVEnscribePartitionImp::~QVEnscribePartitionImp() = default;

QVEnscribePartition::QVEnscribePartition() : RWHandleBase(new QVEnscribePartitionImp())
{ }
QVEnscribePartition::QVEnscribePartition(const QVEnscribePartition& other) : RWHandleBase(other)
{ }

QVEnscribePartition& QVEnscribePartition::operator=(const QVEnscribePartition& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVEnscribePartition::~QVEnscribePartition() = default;

QVEnscribePartitionImp& QVEnscribePartition::imp() const
{
    // The cast relies on every body being a QVEnscribePartitionImp, which holds because the only
    // body this class creates is one.
    return static_cast<QVEnscribePartitionImp&>(body());
}

bool QVEnscribePartition::isAscii() const
{
    return imp().ascii_;
}
void QVEnscribePartition::setAscii(bool ascii)
{
    imp().ascii_ = ascii;
}
std::string QVEnscribePartition::getStartKey() const
{
    return imp().startKey_;
}
// The setters take their argument by value and move it into the body.
void QVEnscribePartition::setStartKey(std::string startKey)
{
    imp().startKey_ = std::move(startKey);
}
std::string QVEnscribePartition::getEndKey() const
{
    return imp().endKey_;
}
void QVEnscribePartition::setEndKey(std::string endKey)
{
    imp().endKey_ = std::move(endKey);
}
std::string QVEnscribePartition::getName() const
{
    return imp().name_;
}
void QVEnscribePartition::setName(std::string name)
{
    imp().name_ = std::move(name);
}
bool QVEnscribePartition::isEmpty() const
{
    // The name and the ASCII flag are ignored, so a named partition with no keys still counts as
    // empty.
    return imp().startKey_.empty() && imp().endKey_.empty();
}
