/*
 * Implements QVFormat as a handle on a shared QVFormatImp. Construction allocates the body, and
 * copying and assignment go through RWHandleBase. Every accessor reaches the body through imp(),
 * so a setter called on one copy changes what all copies read.
 */
#include "app/korvessa2_0/defs/format/QVFormat.h"

#include <utility>

#include "app/korvessa2_0/defs/format/QVFormatImp.h"

QVFormatImp::~QVFormatImp() = default;

// The three flags are fixed here; precision, scale and timezone keep the body's initial values
// until their setters run.
QVFormat::QVFormat(Format format, bool hasPrecision, bool hasScale, bool hasTimezone)
    : RWHandleBase(new QVFormatImp(format, hasPrecision, hasScale, hasTimezone))
{ }
QVFormat::QVFormat(const QVFormat& other) : RWHandleBase(other)
{ }

QVFormat& QVFormat::operator=(const QVFormat& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVFormat::~QVFormat() = default;

// The cast is unchecked; it holds because the only constructor that makes a body makes a
// QVFormatImp.
QVFormatImp& QVFormat::imp() const
{
    return static_cast<QVFormatImp&>(body());
}

QVFormat::Format QVFormat::getFormat() const
{
    return imp().format_;
}
void QVFormat::setFormat(Format format)
{
    imp().format_ = format;
}
bool QVFormat::hasPrecision() const
{
    return imp().hasPrecision_;
}
void QVFormat::setHasPrecision(bool applies)
{
    imp().hasPrecision_ = applies;
}
// The value is returned whether or not hasPrecision is set; nothing here ties the two together,
// and the same goes for scale and timezone.
int32_t QVFormat::getPrecision() const
{
    return imp().precision_;
}
void QVFormat::setPrecision(int32_t precision)
{
    imp().precision_ = precision;
}
bool QVFormat::hasScale() const
{
    return imp().hasScale_;
}
void QVFormat::setHasScale(bool applies)
{
    imp().hasScale_ = applies;
}
int32_t QVFormat::getScale() const
{
    return imp().scale_;
}
void QVFormat::setScale(int32_t scale)
{
    imp().scale_ = scale;
}
bool QVFormat::hasTimezone() const
{
    return imp().hasTimezone_;
}
void QVFormat::setHasTimezone(bool applies)
{
    imp().hasTimezone_ = applies;
}
std::string QVFormat::getTimezone() const
{
    return imp().timezone_;
}
void QVFormat::setTimezone(std::string timezone)
{
    imp().timezone_ = std::move(timezone);
}
