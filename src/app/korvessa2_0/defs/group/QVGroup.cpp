/*
 * Implements QVGroup as a handle over QVGroupImp. Accessors read and write the shared body through
 * imp(), and create, load, update and remove forward to the body's operations. The connection
 * getters hand out references into the body, so changes made through them stay in the group.
 */
#include "app/korvessa2_0/defs/group/QVGroup.h"

#include <utility>

#include "app/korvessa2_0/defs/group/QVGroupImp.h"

// One repository connection is copied into the group and used to build both side connections. Both
// dates start as now, and a load replaces them with the stored ones.
QVGroupImp::QVGroupImp(const DBConnection& connection)
    : connection_(connection), srcConnection_(connection), targConnection_(connection), createDate_(RWDateTime::now()),
      modifyDate_(RWDateTime::now())
{ }

QVGroupImp::QVGroupImp() : createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now())
{ }

QVGroupImp::~QVGroupImp() = default;

QVGroup::QVGroup(const DBConnection& connection) : RWHandleBase(new QVGroupImp(connection))
{ }
QVGroup::QVGroup() : RWHandleBase(new QVGroupImp())
{ }
// Wraps an existing body instead of making one; QVGroupImp::loadComparePairs uses it to pass the
// group itself.
QVGroup::QVGroup(QVGroupImp* body) : RWHandleBase(body)
{ }
QVGroup::QVGroup(const QVGroup& other) : RWHandleBase(other)
{ }

QVGroup& QVGroup::operator=(const QVGroup& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVGroup::~QVGroup() = default;

QVGroupImp& QVGroup::imp() const
{
    return static_cast<QVGroupImp&>(body());
}

std::string QVGroup::getName() const
{
    return imp().name_;
}
void QVGroup::setName(std::string name)
{
    imp().name_ = std::move(name);
}
std::string QVGroup::getDescription() const
{
    return imp().description_;
}
void QVGroup::setDescription(std::string description)
{
    imp().description_ = std::move(description);
}
int32_t QVGroup::getId() const
{
    return imp().id_;
}
void QVGroup::setId(int32_t id)
{
    imp().id_ = id;
}
// QVGroup has no matching getter; the value is read back through QVGroupImp::getStatus.
void QVGroup::setStatus(int32_t status)
{
    imp().status_ = status;
}
int32_t QVGroup::getNumComparePairs() const
{
    return imp().numComparePairs_;
}
void QVGroup::setNumComparePairs(int32_t count)
{
    imp().numComparePairs_ = count;
}
uint32_t QVGroup::getModifyDateHash() const
{
    return imp().modifyDateHash_;
}
void QVGroup::setModifyDateHash(uint32_t hash)
{
    imp().modifyDateHash_ = hash;
}
RWDateTime QVGroup::getCreateDate() const
{
    return imp().createDate_;
}
RWDateTime QVGroup::getModifyDate() const
{
    return imp().modifyDate_;
}

QVConnection& QVGroup::getSrcConnection()
{
    return imp().srcConnection_;
}
const QVConnection& QVGroup::getSrcConnection() const
{
    return imp().srcConnection_;
}
QVConnection& QVGroup::getTargConnection()
{
    return imp().targConnection_;
}
const QVConnection& QVGroup::getTargConnection() const
{
    return imp().targConnection_;
}
void QVGroup::setSrcConnection(QVConnection connection)
{
    imp().srcConnection_ = connection;
}
void QVGroup::setTargConnection(QVConnection connection)
{
    imp().targConnection_ = connection;
}

DBConnection QVGroup::getDBConnection() const
{
    return imp().connection_;
}
// Both sides are moved as well, because their own load calls run on their own repository
// connection. A later setSrcConnection or setTargConnection brings in that connection's repository
// connection instead.
void QVGroup::setDBConnection(const DBConnection& connection)
{
    imp().connection_ = connection;
    imp().srcConnection_.setDBConnection(connection);
    imp().targConnection_.setDBConnection(connection);
}

// Counts the pairs held in memory, which only a load with details fills; getNumComparePairs is the
// stored count and can differ.
size_t QVGroup::comparePairsSize() const
{
    return imp().comparePairs_.size();
}
QVGroup::ComparePairs::const_iterator QVGroup::comparePairsBegin() const
{
    return imp().comparePairs_.cbegin();
}
QVGroup::ComparePairs::const_iterator QVGroup::comparePairsEnd() const
{
    return imp().comparePairs_.cend();
}

int QVGroup::create()
{
    return imp().create();
}
int QVGroup::load(bool byName, bool withDetails)
{
    return imp().load(byName, withDetails);
}
int QVGroup::update()
{
    return imp().update();
}
int QVGroup::remove()
{
    return imp().remove();
}
