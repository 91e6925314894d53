/*
 * Answers column-format questions by chaining the body's maps: a datatype name gives a number, the
 * number gives a default format, and that format gives its description and conversion rules.
 * Copies and assignments share one body, and the add methods write into it without a lock, so
 * every copy sees the change. Absent entries yield 0 or an empty description or rule set rather
 * than failing.
 */
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypesImp.h"

namespace {

const char* yesNo(bool applies)
{
    return applies ? "true" : "false";
}

// A format's name for the dump; "null" stands for no format.
std::string dumpName(QVFormat::Format format)
{
    return format == QVFormat::None ? "null" : formatName(format);
}

} // namespace

QVConnectionDatatypesImp::~QVConnectionDatatypesImp() = default;

QVConnectionDatatypes::QVConnectionDatatypes() : RWHandleBase(new QVConnectionDatatypesImp())
{ }
QVConnectionDatatypes::QVConnectionDatatypes(const QVConnectionDatatypes& other) : RWHandleBase(other)
{ }

QVConnectionDatatypes& QVConnectionDatatypes::operator=(const QVConnectionDatatypes& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVConnectionDatatypes::~QVConnectionDatatypes() = default;

QVConnectionDatatypesImp& QVConnectionDatatypes::imp() const
{
    return static_cast<QVConnectionDatatypesImp&>(body());
}

bool QVConnectionDatatypes::isEmpty() const
{
    return imp().datatypeNumbers_.empty();
}

const QVConnectionDatatypes::DatatypeNumbers& QVConnectionDatatypes::getDatatypeNumbers() const
{
    return imp().datatypeNumbers_;
}

QVFormat::Format QVConnectionDatatypes::getDefaultFormat(int32_t datatypeNumber) const
{
    auto it = imp().defaultFormats_.find(datatypeNumber);
    return it == imp().defaultFormats_.end() ? QVFormat::None : it->second;
}

// An unknown name returns 0 without consulting defaultFormats_; a known one goes through
// getDefaultFormat, so a number entered without a default also gives 0.
QVFormat::Format QVConnectionDatatypes::getDatatypeFormat(const std::string& datatypeName) const
{
    auto it = imp().datatypeNumbers_.find(datatypeName);
    return it == imp().datatypeNumbers_.end() ? QVFormat::None : getDefaultFormat(it->second);
}

QVFormat QVConnectionDatatypes::getFormat(QVFormat::Format format) const
{
    auto it = imp().formats_.find(format);
    if (it == imp().formats_.end())
        return QVFormat(QVFormat::None, false, false, false);
    return it->second;
}

// The returned reference points into the body, and std::map keeps it valid across later
// insertions.
const QVConversion& QVConnectionDatatypes::getConversion(QVFormat::Format format) const
{
    auto it = imp().conversions_.find(format);
    return it == imp().conversions_.end() ? imp().noConversion_ : it->second;
}

// The format is stored per number, not per name: after addDatatype("A", 5, f1) and
// addDatatype("B", 5, f2), both names give f2.
void QVConnectionDatatypes::addDatatype(const std::string& name, int32_t number, QVFormat::Format format)
{
    imp().datatypeNumbers_[name] = number;
    imp().defaultFormats_[number] = format;
}

void QVConnectionDatatypes::addFormat(const QVFormat& format)
{
    imp().formats_.insert_or_assign(format.getFormat(), format);
}

void QVConnectionDatatypes::addConversion(QVFormat::Format from, QVFormat::Format to, QVFormat::Format system,
                                          QVFormat::Format key, int32_t order, bool systemMapped)
{
    if (from == QVFormat::None || to == QVFormat::None)
        return;
    // Rules for a source format are created on its first conversion.
    auto it = imp().conversions_.find(from);
    if (it == imp().conversions_.end())
        it = imp().conversions_.emplace(from, QVConversion(from)).first;
    QVConversion& rules = it->second;
    // addTarget ignores a repeated target and each setter keeps a value already present, so a
    // second call for the same pair changes nothing except a key format still unset.
    rules.addTarget(to);
    rules.setSystemFormat(to, system);
    rules.setSystemMapped(to, systemMapped);
    rules.setOrder(to, order);
    // A key of 0 records nothing, so a pair first added without a key can take one from a later
    // call.
    if (key != QVFormat::None)
        rules.setKeyFormat(to, key);
}

void QVConnectionDatatypes::dump() const
{
    const QVConnectionDatatypesImp& c = imp();
    Logger::log(logger, Logger::Info, 0, "Formats:");
    for (const auto& [number, format] : c.formats_)
        Logger::log(logger, Logger::Info, 0, "\t%s (%d), precision=%s, scale=%s, timezone=%s",
                    formatName(number).c_str(), number, yesNo(format.hasPrecision()), yesNo(format.hasScale()),
                    yesNo(format.hasTimezone()));
    Logger::log(logger, Logger::Info, 0, "Datatypes:");
    for (const auto& [name, number] : c.datatypeNumbers_)
        Logger::log(logger, Logger::Info, 0, "\t%s : typenum=(%d)", name.c_str(), number);
    Logger::log(logger, Logger::Info, 0, "DatatypeNumbers:");
    for (const auto& [number, format] : c.defaultFormats_)
        Logger::log(logger, Logger::Info, 0, "\t%d : format=(%s (%d))", number, formatName(format).c_str(), format);
    Logger::log(logger, Logger::Info, 0, "Conversions:");
    for (const auto& [from, rules] : c.conversions_) {
        Logger::log(logger, Logger::Info, 0, "\t%s (%d)", formatName(from).c_str(), from);
        for (QVFormat::Format to : rules.getTargets()) {
            // Either lookup gives 0 when nothing was recorded, and dumpName prints that as null.
            const QVFormat::Format system = rules.getConversionFormat(to, false);
            const QVFormat::Format key = rules.getConversionFormat(to, true);
            Logger::log(logger, Logger::Info, 0, "\t  can convert to %s (%d), system=%s (%d), key=%s (%d)",
                        formatName(to).c_str(), to, dumpName(system).c_str(), system, dumpName(key).c_str(), key);
        }
    }
}
