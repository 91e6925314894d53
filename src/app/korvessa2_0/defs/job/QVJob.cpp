/*
 * Forwards each QVJob accessor and repository operation to the QVJobImp body held by the handle
 * base, so every copy of a job reads and writes one shared set of fields. imp() casts the handle's
 * body to QVJobImp; the constructors are the only places here that make a body, and each makes a
 * QVJobImp, so the cast holds. Texts, ids and dates come back as copies, while the connection and
 * profile accessors return references into the body. setDBConnection is the one method that
 * changes several members at once.
 */
#include "app/korvessa2_0/defs/job/QVJob.h"

#include <utility>

#include "app/korvessa2_0/defs/job/QVJobImp.h"

QVJob::QVJob(const DBConnection& connection) : RWHandleBase(new QVJobImp(connection))
{ }
QVJob::QVJob() : RWHandleBase(new QVJobImp())
{ }
QVJob::QVJob(const QVJob& other) = default;
QVJob& QVJob::operator=(const QVJob& other) = default;
QVJob::~QVJob() = default;

QVJobImp& QVJob::imp() const
{
    return static_cast<QVJobImp&>(body());
}

std::string QVJob::getName() const
{
    return imp().name_;
}
void QVJob::setName(std::string name)
{
    imp().name_ = std::move(name);
}
std::string QVJob::getDescription() const
{
    return imp().description_;
}
void QVJob::setDescription(std::string description)
{
    imp().description_ = std::move(description);
}
int32_t QVJob::getId() const
{
    return imp().id_;
}
void QVJob::setId(int32_t id)
{
    imp().id_ = id;
}
uint32_t QVJob::getModifyDateHash() const
{
    return imp().modifyDateHash_;
}
void QVJob::setModifyDateHash(uint32_t hash)
{
    imp().modifyDateHash_ = hash;
}
// Not the length of the groups list: only a load or the job list sets it, so after addGroup the
// two can differ.
int32_t QVJob::getNumGroups() const
{
    return imp().numGroups_;
}
// Before any load these give the time the body was built.
RWDateTime QVJob::getCreateDate() const
{
    return imp().createDate_;
}
RWDateTime QVJob::getModifyDate() const
{
    return imp().modifyDate_;
}

QVConnection& QVJob::getSrcConnection()
{
    return imp().srcConnection_;
}
const QVConnection& QVJob::getSrcConnection() const
{
    return imp().srcConnection_;
}
QVConnection& QVJob::getTargConnection()
{
    return imp().targConnection_;
}
const QVConnection& QVJob::getTargConnection() const
{
    return imp().targConnection_;
}
QVProfile& QVJob::getProfile()
{
    return imp().profile_;
}
const QVProfile& QVJob::getProfile() const
{
    return imp().profile_;
}

void QVJob::addGroup(const QVGroup& group)
{
    imp().groups_.push_back(group);
}
size_t QVJob::groupsSize() const
{
    return imp().groups_.size();
}
QVJob::Groups::const_iterator QVJob::groupsBegin() const
{
    return imp().groups_.cbegin();
}
QVJob::Groups::const_iterator QVJob::groupsEnd() const
{
    return imp().groups_.cend();
}
std::string QVJob::getMissingGroupName() const
{
    return imp().missingGroupName_;
}

void QVJob::setDBConnection(const DBConnection& connection)
{
    imp().connection_ = connection;
    imp().srcConnection_.setDBConnection(connection);
    imp().targConnection_.setDBConnection(connection);
    imp().profile_.setDBConnection(connection);
}

int QVJob::create()
{
    return imp().create();
}
int QVJob::load(bool byName, bool withDetails)
{
    return imp().load(byName, withDetails);
}
int QVJob::update()
{
    return imp().update();
}
int QVJob::remove()
{
    return imp().remove();
}
