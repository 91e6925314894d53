/*
 * Stores each per-target value in its own map keyed by target, beside the set of targets. The
 * getters answer through one lookup helper that returns a given fallback for missing keys, and the
 * setters never overwrite. Copies share one body.
 */
#include "app/korvessa2_0/defs/format/QVConversion.h"

#include "app/korvessa2_0/defs/format/QVConversionImp.h"

namespace {

// The rank of a target that has none: after every listed one.
const int32_t kNoOrder = 999999;

// Returns by value, so callers never hold a reference into the maps.
template <typename Value> Value lookup(const std::map<QVFormat::Format, Value>& map, QVFormat::Format key, Value absent)
{
    auto it = map.find(key);
    return it == map.end() ? absent : it->second;
}

} // namespace

QVConversionImp::~QVConversionImp() = default;

QVConversion::QVConversion(QVFormat::Format format) : RWHandleBase(new QVConversionImp(format))
{ }
QVConversion::QVConversion(const QVConversion& other) : RWHandleBase(other)
{ }

QVConversion& QVConversion::operator=(const QVConversion& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVConversion::~QVConversion() = default;

QVConversionImp& QVConversion::imp() const
{
    return static_cast<QVConversionImp&>(body());
}

QVFormat::Format QVConversion::getConversionFormat(QVFormat::Format target, bool isKey) const
{
    return lookup(isKey ? imp().keyFormats_ : imp().systemFormats_, target, QVFormat::None);
}

// Only targets_ decides this; the per-target maps are filled independently and may hold keys that
// are not targets.
bool QVConversion::canConvertTo(QVFormat::Format target) const
{
    return imp().targets_.count(target) != 0;
}

bool QVConversion::isSystemMapped(QVFormat::Format target) const
{
    return lookup(imp().systemMapped_, target, false);
}

int32_t QVConversion::getOrder(QVFormat::Format target) const
{
    return lookup(imp().orders_, target, kNoOrder);
}

const QVConversion::Targets& QVConversion::getTargets() const
{
    return imp().targets_;
}

// Because targets_ is a set, adding a target twice leaves one entry, and getTargets iterates in
// format-number order.
void QVConversion::addTarget(QVFormat::Format target)
{
    imp().targets_.insert(target);
}

// std::map::emplace leaves a present key alone: each value is the first given.
void QVConversion::setSystemFormat(QVFormat::Format target, QVFormat::Format format)
{
    imp().systemFormats_.emplace(target, format);
}
void QVConversion::setKeyFormat(QVFormat::Format target, QVFormat::Format format)
{
    imp().keyFormats_.emplace(target, format);
}
void QVConversion::setSystemMapped(QVFormat::Format target, bool systemMapped)
{
    imp().systemMapped_.emplace(target, systemMapped);
}
void QVConversion::setOrder(QVFormat::Format target, int32_t order)
{
    imp().orders_.emplace(target, order);
}
