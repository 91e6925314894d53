/*
 * Implements QVComparePair as a handle over one QVComparePairImp body. Copying and assignment go
 * through RWHandleBase and share that body, and every accessor reads or writes one of its fields
 * through imp(). The getters for lists, column lists, settings and the profile return references
 * into the body, so changes made through them reach every copy; the string getters return copies.
 * The four repository operations forward to the body, which also holds the connection and the
 * change flags that decide what an update rewrites. The static helpers map NonStop setting ids to
 * and from the service's numbering.
 */
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"

#include <utility>

#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"

namespace {

// NonStop setting n has the service id kEnscribeInfoIdBase + n.
const int32_t kEnscribeInfoIdBase = 1100;

// A valid attribute is 1 through LastEnscribeInfoAttribute (11); 0, NoEnscribeInfoAttribute, is
// not one, so it never maps to a service id.
bool isEnscribeInfoAttribute(int value)
{
    return value >= 1 && value <= QVComparePair::LastEnscribeInfoAttribute;
}

// With no catalog, the schema is joined to the table by a dot: an empty catalog, schema SALES and
// table ORDERS give SALES.ORDERS. With any catalog, the schema is left out and the table name is
// returned unchanged.
std::string qualifiedTableName(const std::string& catalog, const std::string& schema, const std::string& table)
{
    return catalog.empty() ? schema + "." + table : table;
}

} // namespace

QVComparePair::QVEnscribeInfo::~QVEnscribeInfo() = default;

// The body takes the connection; a pair made by the default constructor can be given one through
// setDBConnection.
QVComparePair::QVComparePair(const DBConnection& connection) : RWHandleBase(new QVComparePairImp(connection))
{ }
QVComparePair::QVComparePair() : RWHandleBase(new QVComparePairImp())
{ }
QVComparePair::QVComparePair(const QVComparePair& other) : RWHandleBase(other)
{ }

QVComparePair& QVComparePair::operator=(const QVComparePair& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

QVComparePair::~QVComparePair() = default;

QVComparePairImp& QVComparePair::imp() const
{
    // The cast holds because every constructor here makes a QVComparePairImp body, and copies only
    // share it.
    return static_cast<QVComparePairImp&>(body());
}

QVComparePair::QVEnscribeInfoAttribute QVComparePair::toEnscribeInfoAttribute(int32_t wireId)
{
    // Subtracts the base and checks the range: 1103 gives 3, EnscribeInfoRecord. 1100 gives 0 and
    // 1112 gives 12, both outside 1..11, so each becomes NoEnscribeInfoAttribute.
    const int32_t attribute = wireId - kEnscribeInfoIdBase;
    return isEnscribeInfoAttribute(attribute) ? static_cast<QVEnscribeInfoAttribute>(attribute)
                                              : NoEnscribeInfoAttribute;
}

// The reverse of toEnscribeInfoAttribute: 11 gives 1111, while 0 or 12 give 0, which no attribute
// maps to.
int32_t QVComparePair::fromEnscribeInfoAttribute(int attribute)
{
    return isEnscribeInfoAttribute(attribute) ? kEnscribeInfoIdBase + attribute : 0;
}

bool QVComparePair::isStringEnscribeInfoAttribute(int)
{
    return true;
}

std::string QVComparePair::getName() const
{
    return imp().name_;
}
void QVComparePair::setName(std::string name)
{
    imp().name_ = std::move(name);
}
int32_t QVComparePair::getId() const
{
    return imp().id_;
}
void QVComparePair::setId(int32_t id)
{
    imp().id_ = id;
}
std::string QVComparePair::getGroupName() const
{
    return imp().groupName_;
}
void QVComparePair::setGroupName(std::string name)
{
    imp().groupName_ = std::move(name);
}
int32_t QVComparePair::getGroupId() const
{
    return imp().groupId_;
}
void QVComparePair::setGroupId(int32_t id)
{
    imp().groupId_ = id;
}
std::string QVComparePair::getSrcConnectionName() const
{
    return imp().srcConnectionName_;
}
void QVComparePair::setSrcConnectionName(std::string name)
{
    imp().srcConnectionName_ = std::move(name);
}
void QVComparePair::setSrcConnectionId(int32_t id)
{
    imp().srcConnectionId_ = id;
}
std::string QVComparePair::getTargConnectionName() const
{
    return imp().targConnectionName_;
}
void QVComparePair::setTargConnectionName(std::string name)
{
    imp().targConnectionName_ = std::move(name);
}
void QVComparePair::setTargConnectionId(int32_t id)
{
    imp().targConnectionId_ = id;
}
std::string QVComparePair::getGroupDescription() const
{
    return imp().groupDescription_;
}
void QVComparePair::setGroupDescription(std::string description)
{
    imp().groupDescription_ = std::move(description);
}
int32_t QVComparePair::getGroupNumComparePairs() const
{
    return imp().groupNumComparePairs_;
}
void QVComparePair::setGroupNumComparePairs(int32_t count)
{
    imp().groupNumComparePairs_ = count;
}

std::string QVComparePair::getSrcTableName() const
{
    return imp().srcTableName_;
}
void QVComparePair::setSrcTableName(std::string name)
{
    imp().srcTableName_ = std::move(name);
}
std::string QVComparePair::getTargTableName() const
{
    return imp().targTableName_;
}
void QVComparePair::setTargTableName(std::string name)
{
    imp().targTableName_ = std::move(name);
}
std::string QVComparePair::getSrcSchemaName() const
{
    return imp().srcSchemaName_;
}
void QVComparePair::setSrcSchemaName(std::string name)
{
    imp().srcSchemaName_ = std::move(name);
}
std::string QVComparePair::getTargSchemaName() const
{
    return imp().targSchemaName_;
}
void QVComparePair::setTargSchemaName(std::string name)
{
    imp().targSchemaName_ = std::move(name);
}
std::string QVComparePair::getSrcCatalogName() const
{
    return imp().srcCatalogName_;
}
void QVComparePair::setSrcCatalogName(std::string name)
{
    imp().srcCatalogName_ = std::move(name);
}
std::string QVComparePair::getTargCatalogName() const
{
    return imp().targCatalogName_;
}
void QVComparePair::setTargCatalogName(std::string name)
{
    imp().targCatalogName_ = std::move(name);
}
// Both qualified names are built on each call from the body's current catalog, schema and table
// fields; nothing is cached, so a setter's change shows at once.
std::string QVComparePair::getSrcQualifiedTableName() const
{
    return qualifiedTableName(imp().srcCatalogName_, imp().srcSchemaName_, imp().srcTableName_);
}
std::string QVComparePair::getTargQualifiedTableName() const
{
    return qualifiedTableName(imp().targCatalogName_, imp().targSchemaName_, imp().targTableName_);
}

bool QVComparePair::isPkeySystemMapped() const
{
    return imp().pkeySystemMapped_;
}
void QVComparePair::setPkeySystemMapped(bool systemMapped)
{
    imp().pkeySystemMapped_ = systemMapped;
}
std::string QVComparePair::getSrcPkeyName() const
{
    return imp().srcPkeyName_;
}
void QVComparePair::setSrcPkeyName(std::string name)
{
    imp().srcPkeyName_ = std::move(name);
}
std::string QVComparePair::getTargPkeyName() const
{
    return imp().targPkeyName_;
}
void QVComparePair::setTargPkeyName(std::string name)
{
    imp().targPkeyName_ = std::move(name);
}
bool QVComparePair::isColsSystemMapped() const
{
    return imp().colsSystemMapped_;
}
void QVComparePair::setColsSystemMapped(bool systemMapped)
{
    imp().colsSystemMapped_ = systemMapped;
}
bool QVComparePair::isEnabled() const
{
    return imp().enabled_;
}
// updateRow stores this inverted, as EXCLUDE: an enabled pair is written with the flag for false.
void QVComparePair::setEnabled(bool enabled)
{
    imp().enabled_ = enabled;
}

QVProfile& QVComparePair::getProfile()
{
    return imp().profile_;
}
const QVProfile& QVComparePair::getProfile() const
{
    return imp().profile_;
}
void QVComparePair::setProfile(QVProfile profile)
{
    imp().profile_ = profile;
}

int32_t QVComparePair::getStatus() const
{
    return imp().status_;
}
// Masking with 3 keeps the value in 0..3: 6 becomes 2 and 5 becomes 1. Every call stamps the
// validation date with the current time, even when the status is unchanged, and updateRow writes
// both fields.
void QVComparePair::setStatus(int32_t status)
{
    imp().status_ = status & 3;
    imp().validationDate_ = RWDateTime::now();
}

// The where-clause and partition getters hand out references to the body's vectors, so edits
// through them change the pair itself, for every copy.
std::vector<QVWhereClause>& QVComparePair::getSrcWhereClauses()
{
    return imp().srcWhereClauses_;
}
const std::vector<QVWhereClause>& QVComparePair::getSrcWhereClauses() const
{
    return imp().srcWhereClauses_;
}
std::vector<QVWhereClause>& QVComparePair::getTargWhereClauses()
{
    return imp().targWhereClauses_;
}
const std::vector<QVWhereClause>& QVComparePair::getTargWhereClauses() const
{
    return imp().targWhereClauses_;
}
std::vector<QVEnscribePartition>& QVComparePair::getSrcEnscribePartitions()
{
    return imp().srcEnscribePartitions_;
}
const std::vector<QVEnscribePartition>& QVComparePair::getSrcEnscribePartitions() const
{
    return imp().srcEnscribePartitions_;
}
std::vector<QVEnscribePartition>& QVComparePair::getTargEnscribePartitions()
{
    return imp().targEnscribePartitions_;
}
const std::vector<QVEnscribePartition>& QVComparePair::getTargEnscribePartitions() const
{
    return imp().targEnscribePartitions_;
}
bool QVComparePair::hasSrcPartitions() const
{
    return imp().hasSrcPartitions_;
}
void QVComparePair::setHasSrcPartitions(bool has)
{
    imp().hasSrcPartitions_ = has;
}
bool QVComparePair::hasTargPartitions() const
{
    return imp().hasTargPartitions_;
}
void QVComparePair::setHasTargPartitions(bool has)
{
    imp().hasTargPartitions_ = has;
}
// updateRow writes SRC_PARTITION_ID and TARG_PARTITION_ID only when the matching
// partitions-changed flag is set; without it, an id changed here is not stored by an update.
int32_t QVComparePair::getSrcPartitionId() const
{
    return imp().srcPartitionId_;
}
void QVComparePair::setSrcPartitionId(int32_t id)
{
    imp().srcPartitionId_ = id;
}
int32_t QVComparePair::getTargPartitionId() const
{
    return imp().targPartitionId_;
}
void QVComparePair::setTargPartitionId(int32_t id)
{
    imp().targPartitionId_ = id;
}

// The column lists come back by reference, and their pairs share bodies, so changing a listed
// pair's column changes it for every copy. rewriteColumnPairs stores the lists only for the roles
// whose change flags are set.
QVColumnPairs& QVComparePair::getKeyColumnPairs()
{
    return imp().keyColumnPairs_;
}
const QVColumnPairs& QVComparePair::getKeyColumnPairs() const
{
    return imp().keyColumnPairs_;
}
QVColumnPairs& QVComparePair::getHashColumnPairs()
{
    return imp().hashColumnPairs_;
}
const QVColumnPairs& QVComparePair::getHashColumnPairs() const
{
    return imp().hashColumnPairs_;
}
QVColumnPairs& QVComparePair::getLiteralColumnPairs()
{
    return imp().literalColumnPairs_;
}
const QVColumnPairs& QVComparePair::getLiteralColumnPairs() const
{
    return imp().literalColumnPairs_;
}
QVColumns& QVComparePair::getOmittedColumns()
{
    return imp().omittedColumns_;
}
const QVColumns& QVComparePair::getOmittedColumns() const
{
    return imp().omittedColumns_;
}

QVComparePair::QVEnscribeInfo& QVComparePair::getSrcEnscribeInfo()
{
    return imp().srcEnscribeInfo_;
}
const QVComparePair::QVEnscribeInfo& QVComparePair::getSrcEnscribeInfo() const
{
    return imp().srcEnscribeInfo_;
}
QVComparePair::QVEnscribeInfo& QVComparePair::getTargEnscribeInfo()
{
    return imp().targEnscribeInfo_;
}
const QVComparePair::QVEnscribeInfo& QVComparePair::getTargEnscribeInfo() const
{
    return imp().targEnscribeInfo_;
}
bool QVComparePair::hasSrcEnscribeInfo() const
{
    return imp().hasSrcEnscribeInfo_;
}
void QVComparePair::setHasSrcEnscribeInfo(bool has)
{
    imp().hasSrcEnscribeInfo_ = has;
}
bool QVComparePair::hasTargEnscribeInfo() const
{
    return imp().hasTargEnscribeInfo_;
}
void QVComparePair::setHasTargEnscribeInfo(bool has)
{
    imp().hasTargEnscribeInfo_ = has;
}

// During an update, the checkModifyDate step passes this token, together with the pair's stored
// row, to RecordSteps::checkModifyDate.
uint32_t QVComparePair::getModifyDateHash() const
{
    return imp().modifyDateHash_;
}
void QVComparePair::setModifyDateHash(uint32_t hash)
{
    imp().modifyDateHash_ = hash;
}
RWDateTime QVComparePair::getCreateDate() const
{
    return imp().createDate_;
}
void QVComparePair::setCreateDate(const RWDateTime& date)
{
    imp().createDate_ = date;
}
RWDateTime QVComparePair::getModifyDate() const
{
    return imp().modifyDate_;
}
void QVComparePair::setModifyDate(const RWDateTime& date)
{
    imp().modifyDate_ = date;
}
RWDateTime QVComparePair::getValidationDate() const
{
    return imp().validationDate_;
}
void QVComparePair::setValidationDate(const RWDateTime& date)
{
    imp().validationDate_ = date;
}

void QVComparePair::setSrcEnscribeInfoChanged(bool changed)
{
    imp().srcEnscribeInfoChanged_ = changed;
}
void QVComparePair::setTargEnscribeInfoChanged(bool changed)
{
    imp().targEnscribeInfoChanged_ = changed;
}
void QVComparePair::setSrcPartitionsChanged(bool changed)
{
    imp().srcPartitionsChanged_ = changed;
}
void QVComparePair::setTargPartitionsChanged(bool changed)
{
    imp().targPartitionsChanged_ = changed;
}
// In the update steps, keyColumnsChanged_ decides the main row's key columns and the key column
// rows. columnsChanged_ decides COLS_SYSTEM_MAPPED, the hash and literal rows and the formats, and
// omittedColumnsChanged_ decides the omitted rows.
void QVComparePair::setKeyColumnsChanged(bool changed)
{
    imp().keyColumnsChanged_ = changed;
}
void QVComparePair::setColumnsChanged(bool changed)
{
    imp().columnsChanged_ = changed;
}
void QVComparePair::setOmittedColumnsChanged(bool changed)
{
    imp().omittedColumnsChanged_ = changed;
}

bool QVComparePair::getDeltaProcessingEnabled() const
{
    return imp().deltaProcessingEnabled_;
}
void QVComparePair::setDeltaProcessingEnabled(bool enabled)
{
    imp().deltaProcessingEnabled_ = enabled;
}
int32_t QVComparePair::getDeltaRunId() const
{
    return imp().deltaRunId_;
}
void QVComparePair::setDeltaRunId(int32_t runId)
{
    imp().deltaRunId_ = runId;
}
RWDateTime QVComparePair::getDeltaStartTime() const
{
    return imp().deltaStartTime_;
}
void QVComparePair::setDeltaStartTime(const RWDateTime& time)
{
    imp().deltaStartTime_ = time;
}
std::vector<QVComparePairDeltas>& QVComparePair::getDeltaPartitions()
{
    return imp().deltaPartitions_;
}
const std::vector<QVComparePairDeltas>& QVComparePair::getDeltaPartitions() const
{
    return imp().deltaPartitions_;
}
std::string QVComparePair::getDeltaBaseProblem() const
{
    return imp().deltaBaseProblem_;
}
void QVComparePair::setDeltaBaseProblem(std::string problem)
{
    imp().deltaBaseProblem_ = std::move(problem);
}

// The connection is given to the profile as well, so the pair and its profile move together;
// because both live in the shared body, every copy of the pair moves too.
void QVComparePair::setDBConnection(const DBConnection& connection)
{
    imp().connection_ = connection;
    imp().profile_.setDBConnection(connection);
}

// Each repository operation forwards to the body, so it acts on the state that all copies share.
int QVComparePair::create()
{
    return imp().create();
}
int QVComparePair::load(int32_t flags, const QVGroup* group)
{
    return imp().load(flags, group);
}
// Static: no pair body is involved, and the call goes straight to
// QVComparePairImp::loadGroupPairs.
int QVComparePair::loadGroupPairs(const QVGroup& group, std::vector<QVComparePair>& pairs)
{
    return QVComparePairImp::loadGroupPairs(group, pairs);
}
int QVComparePair::update()
{
    return imp().update();
}
int QVComparePair::remove()
{
    return imp().remove();
}
