/*
 * Implements QVColumn as a handle over a QVColumnImp body. The constructors create a body, while
 * copying and assignment go through RWHandleBase, so copies share it. Every getter and setter
 * reads or writes one field of that body through imp(). The QVColumnImp constructor that takes a
 * column instead copies the seven fields into a new body, which gives a column that shares nothing
 * with the one it came from.
 */
#include "app/korvessa2_0/defs/comparepair/QVColumn.h"

#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVColumnImp.h"

// Reads through the column's getters, so the new body holds values, not a link; later changes to
// either column stay apart.
QVColumnImp::QVColumnImp(const QVColumn& column)
    : name_(column.getName()), datatype_(column.getDatatype()), datatypeNumber_(column.getDatatypeNumber()),
      format_(column.getFormat()), precision_(column.getPrecision()), scale_(column.getScale()),
      timezone_(column.getTimezone())
{ }

QVColumnImp::~QVColumnImp() = default;

QVColumn::QVColumn() : RWHandleBase(new QVColumnImp())
{ }
QVColumn::QVColumn(std::string name) : RWHandleBase(new QVColumnImp(std::move(name)))
{ }
QVColumn::QVColumn(const QVColumn& other) : RWHandleBase(other)
{ }

QVColumn& QVColumn::operator=(const QVColumn& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVColumn::~QVColumn() = default;

QVColumnImp& QVColumn::imp() const
{
    // The cast holds because every QVColumn body is a QVColumnImp: each constructor here creates
    // one, and copies only share it.
    return static_cast<QVColumnImp&>(body());
}

std::string QVColumn::getName() const
{
    return imp().name_;
}
void QVColumn::setName(std::string name)
{
    imp().name_ = std::move(name);
}
std::string QVColumn::getDatatype() const
{
    return imp().datatype_;
}
void QVColumn::setDatatype(std::string datatype)
{
    imp().datatype_ = std::move(datatype);
}
int32_t QVColumn::getDatatypeNumber() const
{
    return imp().datatypeNumber_;
}
void QVColumn::setDatatypeNumber(int32_t number)
{
    imp().datatypeNumber_ = number;
}
QVFormat::Format QVColumn::getFormat() const
{
    return imp().format_;
}
void QVColumn::setFormat(QVFormat::Format format)
{
    imp().format_ = format;
}
int32_t QVColumn::getPrecision() const
{
    return imp().precision_;
}
void QVColumn::setPrecision(int32_t precision)
{
    imp().precision_ = precision;
}
int32_t QVColumn::getScale() const
{
    return imp().scale_;
}
void QVColumn::setScale(int32_t scale)
{
    imp().scale_ = scale;
}
std::string QVColumn::getTimezone() const
{
    return imp().timezone_;
}
void QVColumn::setTimezone(std::string timezone)
{
    imp().timezone_ = std::move(timezone);
}
