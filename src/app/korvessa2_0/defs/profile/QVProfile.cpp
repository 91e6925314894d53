/*
 * Forwards QVProfile's accessors and repository operations to its QVProfileImp body, which copies
 * share, and maps each setting to its service id and to whether it is kept as text. Values live in
 * a map keyed by setting: setValue replaces or inserts, getValue falls back to a default value,
 * and iteration walks the map itself. Settings count from 1, so kSettings is read at setting - 1.
 */
#include "app/korvessa2_0/defs/profile/QVProfile.h"

#include <algorithm>
#include <iterator>

#include "app/korvessa2_0/defs/profile/QVProfileImp.h"

namespace {

struct SettingEntry {
    int32_t serviceId;
    bool isString;
};

// Indexed by setting - 1: the service id and the storage kind of each setting.
const SettingEntry kSettings[] = {
    {201, true},   {202, false},  {203, true},   {204, false}, {205, false}, {206, false}, {207, false}, {301, true},
    {302, false},  {303, true},   {304, false},  {305, false}, {306, false}, {307, false}, {401, true},  {402, false},
    {403, false},  {501, false},  {502, false},  {601, false}, {602, false}, {603, false}, {604, false}, {605, false},
    {606, false},  {701, false},  {702, false},  {703, true},  {704, false}, {705, false}, {706, true},  {707, false},
    {708, false},  {709, true},   {710, false},  {711, false}, {712, true},  {801, true},  {802, true},  {901, true},
    {902, false},  {903, false},  {904, true},   {905, true},  {906, false}, {907, false}, {1001, true}, {1002, true},
    {1003, false}, {1004, true},  {1005, true},  {1006, true}, {1007, true}, {1008, true}, {1009, true}, {1010, true},
    {1301, true},  {1302, false}, {1303, false},
};
// A new setting needs both an enum value before LastAttribute and a table entry; this fails the
// build if the counts part. Entries must also stay in ascending serviceId order, which the binary
// search in toAttribute relies on.
static_assert(std::size(kSettings) == QVProfile::LastAttribute, "one entry per setting");

} // namespace

QVProfile::QVProfile(const DBConnection& connection) : RWHandleBase(new QVProfileImp(connection))
{ }
QVProfile::QVProfile() : RWHandleBase(new QVProfileImp())
{ }
// Copy and assignment share the other handle's body, so a change through one is seen through the
// other.
QVProfile::QVProfile(const QVProfile& other) : RWHandleBase(other)
{ }

QVProfile& QVProfile::operator=(const QVProfile& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVProfile::~QVProfile() = default;

QVProfileImp& QVProfile::imp() const
{
    return static_cast<QVProfileImp&>(body());
}

std::string QVProfile::getName() const
{
    return imp().name_;
}
void QVProfile::setName(std::string name)
{
    // Name and description go through the body's setters, while id and hash are written to the
    // fields directly.
    imp().setName(std::move(name));
}
std::string QVProfile::getDescription() const
{
    return imp().description_;
}
void QVProfile::setDescription(std::string description)
{
    imp().setDescription(std::move(description));
}
int32_t QVProfile::getId() const
{
    return imp().id_;
}
void QVProfile::setId(int32_t id)
{
    imp().id_ = id;
}
uint32_t QVProfile::getModifyDateHash() const
{
    return imp().modifyDateHash_;
}
void QVProfile::setModifyDateHash(uint32_t hash)
{
    imp().modifyDateHash_ = hash;
}
RWDateTime QVProfile::getCreateDate() const
{
    return imp().createDate_;
}
RWDateTime QVProfile::getModifyDate() const
{
    return imp().modifyDate_;
}
bool QVProfile::isDetailsLoaded() const
{
    return imp().detailsLoaded_;
}
void QVProfile::setDBConnection(const DBConnection& connection)
{
    imp().connection_ = connection;
}

void QVProfile::setValue(QVProfileAttribute attribute, const QVProfileValue& value)
{
    imp().values_[attribute] = value;
}

QVProfileValue QVProfile::getValue(QVProfileAttribute attribute) const
{
    const ValueMap& values = imp().values_;
    auto it = values.find(attribute);
    // A missing setting yields a default-constructed value and leaves the map unchanged.
    return it == values.end() ? QVProfileValue() : it->second;
}

size_t QVProfile::size() const
{
    return imp().values_.size();
}
QVProfile::ValueMap::iterator QVProfile::begin()
{
    return imp().values_.begin();
}
QVProfile::ValueMap::iterator QVProfile::end()
{
    return imp().values_.end();
}
QVProfile::ValueMap::const_iterator QVProfile::begin() const
{
    return imp().values_.cbegin();
}
QVProfile::ValueMap::const_iterator QVProfile::end() const
{
    return imp().values_.cend();
}

QVProfile::QVProfileAttribute QVProfile::toAttribute(int32_t serviceId)
{
    // Binary search by service id. Example: 203 is the third entry, so it gives setting 3; 208
    // lands on the entry for 301, does not match and gives NoAttribute.
    auto it = std::lower_bound(std::begin(kSettings), std::end(kSettings), serviceId,
                               [](const SettingEntry& e, int32_t id) { return e.serviceId < id; });
    if (it == std::end(kSettings) || it->serviceId != serviceId)
        return NoAttribute;
    return static_cast<QVProfileAttribute>(it - std::begin(kSettings) + 1);
}

int32_t QVProfile::fromAttribute(int attribute)
{
    // With 59 entries, setting 59 gives 1303, while 0 or 60 give 0.
    if (attribute < 1 || attribute > LastAttribute)
        return 0;
    return kSettings[attribute - 1].serviceId;
}

bool QVProfile::isStringAttribute(int attribute)
{
    // A setting outside the table counts as text.
    if (attribute < 1 || attribute > LastAttribute)
        return true;
    return kSettings[attribute - 1].isString;
}

int QVProfile::create()
{
    return imp().create();
}
int QVProfile::load(bool byName, bool withDetails)
{
    return imp().load(byName, withDetails);
}
int QVProfile::update()
{
    return imp().update();
}
int QVProfile::remove()
{
    return imp().remove();
}
