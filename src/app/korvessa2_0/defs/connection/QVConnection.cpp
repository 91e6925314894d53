/*
 * Implements the connection handle over a shared body: every getter and setter goes through imp()
 * to the one QVConnectionImp its copies share, and the four repository operations are passed
 * straight to that body. Logon and tuning attributes live in a map keyed by attribute number. A
 * table indexed by that number supplies each attribute's kind and the value reported when it is
 * not stored. Datatype formats are a map by datatype name, with a no-format fallback for names not
 * in it.
 */
#include "app/korvessa2_0/defs/connection/QVConnection.h"

#include <iterator>
#include <utility>

#include "app/korvessa2_0/defs/connection/QVConnectionImp.h"

namespace {

// isString tells text attributes from integer ones; absentValue is what getAttribute returns for
// an attribute not in the map.
struct AttributeEntry {
    bool isString;
    const char* absentValue;
};

// Indexed by attribute - 1: the storage kind and the value read when unset.
const AttributeEntry kAttributes[] = {
    {true, ""}, // Username
    {true, ""}, // Password
    {false, "0"}, // RHSFetchBatchSize
    {false, "1"}, // COOSFetchBatchSize
    {true, "true"}, // TruncateSpaces
    {false, "3600"}, // AgentTimeout
    {true, ""}, // InstanceName
};
// Keeps the table in step with the enum: adding an attribute without a row fails to compile.
static_assert(std::size(kAttributes) == QVConnection::LastAttribute, "one entry per attribute");

// Valid attribute numbers are 1 through LastAttribute (7); 0, negatives and 8 or more are
// rejected.
bool isAttribute(int value)
{
    return value >= 1 && value <= QVConnection::LastAttribute;
}

} // namespace

QVConnection::QVConnection(const DBConnection& connection) : RWHandleBase(new QVConnectionImp(connection))
{ }
QVConnection::QVConnection() : RWHandleBase(new QVConnectionImp())
{ }
// Copies share the body rather than duplicating it.
QVConnection::QVConnection(const QVConnection& other) : RWHandleBase(other)
{ }

QVConnection& QVConnection::operator=(const QVConnection& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVConnection::~QVConnection() = default;

QVConnectionImp& QVConnection::imp() const
{
    return static_cast<QVConnectionImp&>(body());
}

// An unknown wire id such as 9 becomes NoAttribute instead of an out-of-range enum value.
QVConnection::QVConnectionAttribute QVConnection::toAttribute(int32_t wireId)
{
    return isAttribute(wireId) ? static_cast<QVConnectionAttribute>(wireId) : NoAttribute;
}

int32_t QVConnection::fromAttribute(int attribute)
{
    return isAttribute(attribute) ? attribute : 0;
}

bool QVConnection::isStringAttribute(int attribute)
{
    // The range check comes first, so kAttributes is never indexed at -1 or past 6.
    return isAttribute(attribute) && kAttributes[attribute - 1].isString;
}

std::string QVConnection::getName() const
{
    return imp().name_;
}
void QVConnection::setName(std::string name)
{
    imp().name_ = std::move(name);
}
std::string QVConnection::getMgrName() const
{
    return imp().mgrName_;
}
void QVConnection::setMgrName(std::string mgrName)
{
    imp().mgrName_ = std::move(mgrName);
}
int32_t QVConnection::getPort() const
{
    return imp().port_;
}
void QVConnection::setPort(int32_t port)
{
    imp().port_ = port;
}
std::string QVConnection::getType() const
{
    return imp().type_;
}
void QVConnection::setType(std::string type)
{
    imp().type_ = std::move(type);
}
std::string QVConnection::getDescription() const
{
    return imp().description_;
}
void QVConnection::setDescription(std::string description)
{
    imp().description_ = std::move(description);
}
int32_t QVConnection::getId() const
{
    return imp().id_;
}
void QVConnection::setId(int32_t id)
{
    imp().id_ = id;
}
uint32_t QVConnection::getModifyDateHash() const
{
    return imp().modifyDateHash_;
}
void QVConnection::setModifyDateHash(uint32_t hash)
{
    imp().modifyDateHash_ = hash;
}
RWDateTime QVConnection::getCreateDate() const
{
    return imp().createDate_;
}
void QVConnection::setCreateDate(const RWDateTime& date)
{
    imp().createDate_ = date;
}
RWDateTime QVConnection::getModifyDate() const
{
    return imp().modifyDate_;
}
void QVConnection::setModifyDate(const RWDateTime& date)
{
    imp().modifyDate_ = date;
}

std::string QVConnection::getAttribute(QVConnectionAttribute attribute) const
{
    // A stored value wins even when it is empty.
    auto it = imp().attributes_.find(attribute);
    if (it != imp().attributes_.end())
        return it->second;
    // An unset AgentTimeout (6) reads kAttributes[5], "3600"; NoAttribute and out-of-range values
    // give an empty text.
    return isAttribute(attribute) ? kAttributes[attribute - 1].absentValue : "";
}

void QVConnection::setAttribute(QVConnectionAttribute attribute, std::string value)
{
    // operator[] adds the entry when it is missing, so attributesSize counts it from then on.
    imp().attributes_[attribute] = std::move(value);
}

size_t QVConnection::attributesSize() const
{
    return imp().attributes_.size();
}
QVConnection::Attributes::const_iterator QVConnection::attributesBegin() const
{
    return imp().attributes_.cbegin();
}
QVConnection::Attributes::const_iterator QVConnection::attributesEnd() const
{
    return imp().attributes_.cend();
}

QVFormat QVConnection::getDatatypeFormat(const std::string& datatypeName) const
{
    auto it = imp().datatypeFormats_.find(datatypeName);
    if (it == imp().datatypeFormats_.end())
        return QVFormat(QVFormat::None, false, false, false);
    return it->second;
}

void QVConnection::setDatatypeFormat(const std::string& datatypeName, const QVFormat& format)
{
    // insert_or_assign replaces an existing mapping, where insert would keep the old format.
    imp().datatypeFormats_.insert_or_assign(datatypeName, format);
}

void QVConnection::setDBConnection(const DBConnection& connection)
{
    // Only the shared body changes, so every copy of this handle moves to the new repository
    // connection.
    imp().connection_ = connection;
}

// Status codes come from the body and are passed through unchanged.
int QVConnection::create()
{
    return imp().create();
}
int QVConnection::load(bool byName, bool withDetails)
{
    return imp().load(byName, withDetails);
}
int QVConnection::update()
{
    return imp().update();
}
int QVConnection::remove()
{
    return imp().remove();
}
