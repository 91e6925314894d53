/*
 * Gives the compare pair body its flag texts, its constructors, a check that its texts fit their
 * repository columns, and the create, load, update and remove operations. Each operation first
 * checks its arguments outside any transaction: it returns BadArgument for missing fields or
 * overlong text, and RepositoryFailure for an invalid connection. It then runs a fixed chain of
 * steps through RecordSteps::inTransaction with the codes table. Each step runs only while the
 * status is still Success, so the first failing step's status is the result.
 */
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"

#include <iterator>

#include "app/korvessa2_0/defs/comparepair/ComparePairTables.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"

namespace {

// Indexed by QVComparePairImp::FlagText.
const std::string kFlagTexts[] = {
    "Y", "N", "Y", "N", "Y", "N", "Y", "N", // COMPARE_COLUMNS: key, hash, literal, omit
    "Y", "N", "Y", "N", "Y", "N", // FORMATS: key, hash, literal
    "S", "T", // FORMATS side
    "S", "T", // ENSCRIBE_INFO side
    "S", "T", // PARTITION_INFO side
};
// The table must hold exactly one text per FlagText value, in enum order. This holds the count at
// 20 (8 column flags, 6 format flags, 3 side pairs), so adding an enum value without a text fails
// to compile.
static_assert(std::size(kFlagTexts) == QVComparePairImp::FlagTextCount, "one text per flag");

} // namespace

const std::string& QVComparePairImp::flagText(FlagText which)
{
    // Nothing checks the index here, so which must be a named value below FlagTextCount.
    return kFlagTexts[which];
}

// The profile is built on the same connection as the pair. All three dates start at the current
// time, and the delta start time starts null.
QVComparePairImp::QVComparePairImp(const DBConnection& connection)
    : connection_(connection), profile_(connection), createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now()),
      validationDate_(RWDateTime::now()), deltaStartTime_(RWDateTime::setNull)
{ }

// The connection and profile are default-constructed; the dates start as in the other constructor.
QVComparePairImp::QVComparePairImp()
    : createDate_(RWDateTime::now()), modifyDate_(RWDateTime::now()), validationDate_(RWDateTime::now()),
      deltaStartTime_(RWDateTime::setNull)
{ }

QVComparePairImp::~QVComparePairImp() = default;

// Every operation passes this table to inTransaction. Its moreThanOne entry is Success, so a
// lookup that reads several rows is not an error.
const RecordCodes QVComparePairImp::codes = {
    /*referenced*/ RepositoryFailure, NotFound, BadArgument, RepositoryFailure,
    /*moreThanOne*/ Success,          NoKeyRow};

// ---- entry points

namespace {

bool fitsName(const std::string& text)
{
    return RecordSteps::fits(text, RecordSteps::kNameLength);
}
bool fitsValue(const std::string& text)
{
    return RecordSteps::fits(text, RecordSteps::kValueLength);
}

bool columnFits(const QVColumn& column)
{
    return fitsName(column.getName()) && fitsName(column.getDatatype());
}

bool pairsFit(const QVColumnPairs& pairs)
{
    for (const QVColumnPair& pair : pairs)
        if (!columnFits(pair.getSrc()) || !columnFits(pair.getTarg()))
            return false;
    return true;
}

bool partitionsFit(const std::vector<QVWhereClause>& clauses, const std::vector<QVEnscribePartition>& partitions)
{
    for (const QVWhereClause& c : clauses)
        if (!fitsName(c.getName()) || !fitsValue(c.getWhereClause()))
            return false;
    for (const QVEnscribePartition& p : partitions)
        if (!fitsName(p.getName()) || !fitsValue(p.getStartKey()) || !fitsValue(p.getEndKey()))
            return false;
    return true;
}

bool settingsFit(const QVComparePair::QVEnscribeInfo& settings)
{
    for (const auto& [attribute, value] : settings)
        if (!fitsValue(value))
            return false;
    return true;
}

} // namespace

bool QVComparePairImp::textsFit() const
{
    // This is the same default name create stores, so the length check covers it before it exists.
    // For example, tables "A" and "B" give "A=B".
    const std::string name = name_.empty() ? srcTableName_ + "=" + targTableName_ : name_;
    for (const std::string* text : {&name, &srcTableName_, &targTableName_, &srcSchemaName_, &targSchemaName_,
                                    &srcCatalogName_, &targCatalogName_, &srcPkeyName_, &targPkeyName_})
        if (!fitsName(*text))
            return false;
    // An omitted column passes only if both its name and its datatype fit the name length.
    for (const QVColumn& column : omittedColumns_)
        if (!columnFits(column))
            return false;
    return pairsFit(keyColumnPairs_) && pairsFit(hashColumnPairs_) && pairsFit(literalColumnPairs_) &&
           partitionsFit(srcWhereClauses_, srcEnscribePartitions_) &&
           partitionsFit(targWhereClauses_, targEnscribePartitions_) && settingsFit(srcEnscribeInfo_) &&
           settingsFit(targEnscribeInfo_);
}

RWDBCriterion QVComparePairImp::ownRows(const RWDBTable& table) const
{
    using namespace comparepair;
    // Matching on both ids keeps rows with the same pair id in other groups out of reach.
    return table[kGroupId] == unsignedId(groupId_) && table[kPairId] == unsignedId(id_);
}

int QVComparePairImp::create()
{
    // A nonzero id or change token means the object was already stored. Overlong text is rejected
    // here, before the transaction starts, so nothing is written.
    if (!RecordSteps::isSet(connection_) || srcTableName_.empty() || targTableName_.empty() || groupName_.empty() ||
        modifyDateHash_ != 0 || id_ != 0 || !textsFit())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    // The name is set before the transaction, so it stays in the object even when the create
    // fails.
    if (name_.empty())
        name_ = srcTableName_ + "=" + targTableName_;
    return RecordSteps::inTransaction(connection_, codes, [this] {
        // The group is looked up first, and the profile only when a profile name was given. The
        // name check and new id come before any write. The group count is raised before the main
        // row and its child rows are inserted.
        int status = lookupGroup();
        if (status == Success && !profile_.getName().empty())
            status = lookupProfile();
        if (status == Success)
            status = checkName();
        if (status == Success)
            status = newId();
        if (status == Success)
            status = adjustGroupCount(+1);
        if (status == Success)
            status = insertRow();
        if (status == Success)
            status = insertColumnPairs();
        if (status == Success)
            status = insertTableInfo();
        if (status == Success)
            status = insertPartitions(QVComparePair::source);
        if (status == Success)
            status = insertPartitions(QVComparePair::target);
        if (status == Success)
            status = insertEnscribeInfo(QVComparePair::source);
        if (status == Success)
            status = insertEnscribeInfo(QVComparePair::target);
        if (status == Success)
            status = insertFormats();
        return status;
    });
}

int QVComparePairImp::load(int32_t flags, const QVGroup* group)
{
    using F = QVComparePair::GetFlags;
    // Load needs an existing id and a group name; the table names need not be set.
    if (!RecordSteps::isSet(connection_) || id_ == 0 || groupName_.empty())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    return RecordSteps::inTransaction(
        connection_, codes,
        [this, flags, group] {
            int status = Success;
            // A caller that already holds the group supplies it, and copyGroup replaces the group,
            // main-row, profile and table-info reads.
            if (group == nullptr) {
                status = loadGroupRow();
                if (status == Success)
                    status = loadRow();
                // A profile is loaded only when the main row gave it a nonzero id. Any nonzero
                // result from its load becomes ProfileLoadFailed.
                if (status == Success && profile_.getId() != 0 && profile_.load(false, true) != 0)
                    status = ProfileLoadFailed;
                if (status == Success)
                    status = loadTableInfo();
            } else {
                copyGroup(*group);
            }
            if (status == Success)
                status = loadColumnPairs(flags);
            if (status == Success)
                status = loadFormats(flags);
            // The side's load runs whatever the flags say; the flag bit only chooses whether it
            // loads in full.
            if (status == Success)
                status = loadEnscribeInfo(QVComparePair::source, (flags & F::GetFlagSrcAuxInfo) != 0);
            if (status == Success)
                status = loadEnscribeInfo(QVComparePair::target, (flags & F::GetFlagTargAuxInfo) != 0);
            if (status == Success)
                status = loadPartitions(QVComparePair::source, (flags & F::GetFlagSrcPartition) != 0);
            if (status == Success)
                status = loadPartitions(QVComparePair::target, (flags & F::GetFlagTargPartition) != 0);
            return status;
        },
        true);
}

int QVComparePairImp::update()
{
    // Unlike create, update does not require the table names or an unset token; it needs only a
    // stored id, the group name and texts that fit.
    if (!RecordSteps::isSet(connection_) || id_ == 0 || groupName_.empty() || !textsFit())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    return RecordSteps::inTransaction(connection_, codes, [this] {
        int status = loadGroupRow();
        if (status == Success)
            status = checkRename();
        if (status == Success && !profile_.getName().empty())
            status = lookupProfile();
        // The modify date is checked before any row is written, so a pair changed since it was
        // loaded is rejected without partial writes.
        if (status == Success)
            status = checkModifyDate();
        if (status == Success)
            status = updateRow();
        if (status == Success)
            status = updateTableInfo();
        if (status == Success)
            status = rewriteColumnPairs();
        if (status == Success)
            status = rewriteFormats();
        // The main row, table info, column pairs and formats are always rewritten. Partitions and
        // Enscribe settings are rewritten only when their change flag is set.
        if (status == Success && srcPartitionsChanged_)
            status = rewritePartitions(QVComparePair::source);
        if (status == Success && targPartitionsChanged_)
            status = rewritePartitions(QVComparePair::target);
        if (status == Success && srcEnscribeInfoChanged_)
            status = rewriteEnscribeInfo(QVComparePair::source);
        if (status == Success && targEnscribeInfoChanged_)
            status = rewriteEnscribeInfo(QVComparePair::target);
        return status;
    });
}

int QVComparePairImp::remove()
{
    if (!RecordSteps::isSet(connection_) || id_ == 0 || groupName_.empty())
        return BadArgument;
    if (!connection_.isValid())
        return RepositoryFailure;
    return RecordSteps::inTransaction(connection_, codes, [this] {
        int status = lookupGroup();
        if (status == Success)
            status = checkExists();
        // The group count is lowered before the child rows go. The main row is deleted last, after
        // every table keyed to the pair.
        if (status == Success)
            status = adjustGroupCount(-1);
        if (status == Success)
            status = deleteColumnPairs();
        if (status == Success)
            status = deleteTableInfo();
        if (status == Success)
            status = deletePartitions();
        if (status == Success)
            status = deleteEnscribeInfo();
        if (status == Success)
            status = deleteFormats();
        if (status == Success)
            status = deleteRow();
        return status;
    });
}
