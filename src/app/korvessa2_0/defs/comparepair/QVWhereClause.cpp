/*
 * Implements the where-clause handle: every accessor reaches the shared body through imp(), so a
 * setter called on one copy is seen through each copy sharing that body.
 */
#include "app/korvessa2_0/defs/comparepair/QVWhereClause.h"

#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVWhereClauseImp.h"

QVWhereClauseImp::~QVWhereClauseImp() = default;

// Each default-constructed clause gets its own new body; only copying shares one.
QVWhereClause::QVWhereClause() : RWHandleBase(new QVWhereClauseImp())
{ }
QVWhereClause::QVWhereClause(const QVWhereClause& other) : RWHandleBase(other)
{ }

QVWhereClause& QVWhereClause::operator=(const QVWhereClause& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVWhereClause::~QVWhereClause() = default;

// The cast holds because every constructor here gives the handle a QVWhereClauseImp body.
QVWhereClauseImp& QVWhereClause::imp() const
{
    return static_cast<QVWhereClauseImp&>(body());
}

std::string QVWhereClause::getWhereClause() const
{
    return imp().whereClause_;
}
void QVWhereClause::setWhereClause(std::string whereClause)
{
    imp().whereClause_ = std::move(whereClause);
}
std::string QVWhereClause::getName() const
{
    return imp().name_;
}
void QVWhereClause::setName(std::string name)
{
    imp().name_ = std::move(name);
}
