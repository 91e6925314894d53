/*
 * A handle for a user preference whose copies share one QVUserPreferenceImp body. The accessors
 * read and write the body's fields directly, and create, load, update and remove forward to the
 * body. The static conversions map setting numbers to service ids through kSettings, which is
 * indexed by setting - 1.
 */
#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"

#include <iterator>

#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceImp.h"

namespace {

struct SettingEntry {
    int32_t wireId;
    bool isString;
};

// Indexed by setting - 1: the service id and the storage kind of each setting.
const SettingEntry kSettings[] = {
    {1701, false}, {1702, false}, {1703, true}, {1704, true}, {1705, true},
    {1706, false}, {1708, true},  {1709, true}, {1710, true},
};
// Keeps the table as long as the enum, so kSettings[attribute - 1] stays in bounds for every
// attribute that inTable accepts.
static_assert(std::size(kSettings) == QVUserPreference::LastAttribute, "one entry per setting");

bool inTable(int attribute)
{
    return attribute >= 1 && attribute <= QVUserPreference::LastAttribute;
}

} // namespace

QVUserPreference::QVUserPreference(const DBConnection& connection) : RWHandleBase(new QVUserPreferenceImp(connection))
{ }
QVUserPreference::QVUserPreference(const QVUserPreference& other) : RWHandleBase(other)
{ }

QVUserPreference& QVUserPreference::operator=(const QVUserPreference& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVUserPreference::~QVUserPreference() = default;

QVUserPreferenceImp& QVUserPreference::imp() const
{
    // The cast holds because the only body this class creates is a QVUserPreferenceImp, and copies
    // share that body.
    return static_cast<QVUserPreferenceImp&>(body());
}

std::string QVUserPreference::getName() const
{
    return imp().name_;
}
void QVUserPreference::setName(std::string name)
{
    imp().name_ = std::move(name);
}
uint32_t QVUserPreference::getId() const
{
    return imp().id_;
}
void QVUserPreference::setId(uint32_t id)
{
    imp().id_ = id;
}
uint32_t QVUserPreference::getVersion() const
{
    return imp().version_;
}
void QVUserPreference::setVersion(uint32_t version)
{
    imp().version_ = version;
}
RWDateTime QVUserPreference::getCreateDate() const
{
    return imp().createDate_;
}
RWDateTime QVUserPreference::getModifyDate() const
{
    return imp().modifyDate_;
}

void QVUserPreference::setValue(QVUserPreferenceAttribute attribute, const QVUserPreferenceValue& value)
{
    // A setting already present has its value replaced, so size counts each setting once.
    imp().values_[attribute] = value;
}

size_t QVUserPreference::size() const
{
    return imp().values_.size();
}
QVUserPreference::ValueMap::const_iterator QVUserPreference::begin() const
{
    return imp().values_.cbegin();
}
QVUserPreference::ValueMap::const_iterator QVUserPreference::end() const
{
    return imp().values_.cend();
}

QVUserPreference::QVUserPreferenceAttribute QVUserPreference::toAttribute(int32_t wireId)
{
    // A linear search: 1708 is found at index 6 and gives setting 7, while 1707 is not in the
    // table and gives NoAttribute.
    for (size_t i = 0; i < std::size(kSettings); ++i)
        if (kSettings[i].wireId == wireId)
            return static_cast<QVUserPreferenceAttribute>(i + 1);
    return NoAttribute;
}

int32_t QVUserPreference::fromAttribute(int attribute)
{
    // Example: setting 7 reads kSettings[6] and gives 1708, while 0 or 10 gives 0.
    return inTable(attribute) ? kSettings[attribute - 1].wireId : 0;
}

bool QVUserPreference::isStringAttribute(int attribute)
{
    // Numbers outside 1..9 count as string settings.
    return !inTable(attribute) || kSettings[attribute - 1].isString;
}

int QVUserPreference::create()
{
    return imp().create();
}
int QVUserPreference::load(bool byName, bool withDetails)
{
    return imp().load(byName, withDetails);
}
int QVUserPreference::update()
{
    return imp().update();
}
int QVUserPreference::remove()
{
    return imp().remove();
}
