// The read steps of QVComparePairImp::load (the group row is also the first
// step of update), the main-row selection, the group-wide marking reads and
// the light load of every pair of a group.
// Every step runs one select inside the caller's transaction; a failed read
// is a repository failure (8), never "not found".
#include <map>
#include <utility>
#include <vector>

#include "app/korvessa2_0/defs/comparepair/ComparePairTables.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"
#include "app/korvessa2_0/defs/format/DatatypeNumber.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"

using namespace comparepair;

namespace {

using F = QVComparePairImp::FlagText;

// The column must already be trimmed in the statement, because the comparison is with the bare
// letter from flagText. NULL never matches.
bool is(const RWDBValue& value, F text)
{
    return !value.isNull() && value.asString() == QVComparePairImp::flagText(text);
}

// A trimmed yes/no column of the main row.
bool isYes(const RWDBValue& value)
{
    // A NULL is neither yes nor no, so readRow treats a NULL EXCLUDE as not enabled.
    return !value.isNull() && value.asString() == "Y";
}
bool isNo(const RWDBValue& value)
{
    return !value.isNull() && value.asString() == "N";
}

// NULL reads as an empty string.
std::string textOf(const RWDBValue& value)
{
    return value.isNull() ? std::string() : value.asString();
}

// -1 for NULL or -1, else the integer.
int32_t optionalInt(const RWDBValue& value)
{
    return value.isNull() ? -1 : value.asInt();
}

// Reads every row of the select, handing each to onRow. Failure code on a
// failed fetch; rows counts what was read.
int readRows(DBConnection& connection, const RWDBSelector& select,
             const std::function<void(const DBSelectorReader&)>& onRow, int* rows = nullptr)
{
    // fetch reports a failure as negative, the end as zero and a row as positive. A failure
    // part-way leaves the rows already handed to onRow applied and leaves *rows unset.
    DBSelectorReader reader = connection.reader(select);
    int count = 0;
    for (;;) {
        int r = connection.fetch(reader);
        if (r < 0)
            return QVComparePairImp::RepositoryFailure;
        if (r == 0)
            break;
        onRow(reader);
        ++count;
    }
    if (rows)
        *rows = count;
    return QVComparePairImp::Success;
}

// This is a copy of the shared codes with only the not-found code replaced, so each step can
// report its own missing-row code.
RecordCodes withNotFound(int notFound)
{
    RecordCodes c = QVComparePairImp::codes;
    c.notFound = notFound;
    return c;
}

// Which column roles a load reads under its get flags. With no role
// condition left (every asked role system-mapped, no omitted columns asked)
// every row of the pair is read.
struct RolesRead {
    bool any = false;
    bool key = false;
    bool hashAndLiteral = false;
    bool omit = false;
};

// Example: with only GetFlagPkeyInfo set and the primary key system-mapped, nothing is left, so
// all three roles become true. With GetFlagPkeyInfo and GetFlagColsInfo set and only the columns
// system-mapped, only key is read.
RolesRead rolesRead(int32_t flags, bool pkeySystemMapped, bool colsSystemMapped)
{
    using G = QVComparePair::GetFlags;
    RolesRead r;
    r.any = (flags & (G::GetFlagPkeyInfo | G::GetFlagColsInfo | G::GetFlagSystemUserOmitted)) != 0;
    if (!r.any)
        return r;
    r.key = (flags & G::GetFlagPkeyInfo) && !pkeySystemMapped;
    r.hashAndLiteral = (flags & G::GetFlagColsInfo) && !colsSystemMapped;
    r.omit = (flags & G::GetFlagSystemUserOmitted) != 0;
    if (!r.key && !r.hashAndLiteral && !r.omit)
        r.key = r.hashAndLiteral = r.omit = true;
    return r;
}

RWDBCriterion sideIs(const RWDBTable& t, QVComparePair::side side, F source, F target)
{
    // The stored side is trimmed and compared with the bare letter of the source or target code
    // chosen for this side.
    return rwdbTrimTrailing(t["SIDE"]) == QVComparePairImp::flagText(side == QVComparePair::source ? source : target);
}

} // namespace

// Joins each main row with its TABLE_INFO row on pair id and group id, so a pair without a
// TABLE_INFO row is never returned. Callers add their own conditions with && onto select.where()
// so that the join condition is kept.
RWDBSelector QVComparePairImp::comparePairSelector(const DBConnection& connection, const RWDBTable& pairs)
{
    RWDBTable info = connection.table(kTableInfo);
    RWDBSelector select = connection.selector();
    select << pairs["NAME"] << pairs[kPairId] << pairs[kGroupId] << trimmed(pairs, "EXCLUDE") << pairs["SRC_TABLE_NAME"]
           << pairs["TARG_TABLE_NAME"] << trimmed(pairs, "PKEY_SYSTEM_MAPPED") << trimmed(pairs, "COLS_SYSTEM_MAPPED")
           << pairs["SRC_PKEY_NAME"] << pairs["TARG_PKEY_NAME"] << pairs["SRC_PARTITION_ID"]
           << pairs["TARG_PARTITION_ID"] << pairs["PROFILE_ID"] << pairs["STATUS"] << pairs["CREATE_DATE"]
           << pairs["MODIFY_DATE"] << pairs["VALIDATION_DATE"] << trimmed(pairs, "DELTA_PROCESSING_ENABLED")
           << info["SRC_CATALOG_NAME"] << info["SRC_SCHEMA_NAME"] << info["TARG_CATALOG_NAME"]
           << info["TARG_SCHEMA_NAME"];
    select.where(pairs[kPairId] == info[kPairId] && pairs[kGroupId] == info[kGroupId]);
    return select;
}

int QVComparePairImp::loadGroupRow()
{
    RWDBTable t = connection_.table(kGroups);
    RWDBSelector select = connection_.selector();
    select << t[kGroupId] << t["SRC_CONN_ID"] << t["TARG_CONN_ID"] << t["DESCRIPTION"] << t["NUM_COMPARE_PAIRS"];
    // The group is looked up by its name; groupName_ must be set before this step. No row gives
    // NoGroup.
    select.where(t["NAME"] == groupName_);
    int status = RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            groupId_ = row[kGroupId].asInt();
            srcConnectionId_ = row["SRC_CONN_ID"].asInt();
            targConnectionId_ = row["TARG_CONN_ID"].asInt();
            groupDescription_ = textOf(row["DESCRIPTION"]);
            groupNumComparePairs_ = row["NUM_COMPARE_PAIRS"].asInt();
        },
        withNotFound(NoGroup));
    // A zero connection id skips the name lookup. A missing CONNECTIONS row for a non-zero id also
    // reports NoGroup.
    if (status == Success && srcConnectionId_ != 0)
        status = loadConnectionName(QVComparePair::source);
    if (status == Success && targConnectionId_ != 0)
        status = loadConnectionName(QVComparePair::target);
    return status;
}

int QVComparePairImp::loadConnectionName(QVComparePair::side side)
{
    const bool source = side == QVComparePair::source;
    RWDBTable t = connection_.table("CONNECTIONS");
    RWDBSelector select = connection_.selector();
    select << t["NAME"];
    select.where(t["CONNECTION_ID"] == (source ? srcConnectionId_ : targConnectionId_));
    std::string& name = source ? srcConnectionName_ : targConnectionName_;
    return RecordSteps::readOneRow(
        connection_, select, [&name](const DBSelectorReader& row) { name = row["NAME"].asString(); },
        withNotFound(NoGroup));
}

// Needs id_ and groupId_ set beforehand. Because of the join, a pair lacking its TABLE_INFO row
// reads as not found.
int QVComparePairImp::loadRow()
{
    RWDBTable t = connection_.table(kPairs);
    RWDBSelector select = comparePairSelector(connection_, t);
    select.where(select.where() && t[kPairId] == unsignedId(id_) && t[kGroupId] == unsignedId(groupId_));
    return RecordSteps::readOneRow(
        connection_, select, [this](const DBSelectorReader& row) { readRow(row); }, codes);
}

// Columns are read by name, so their order in comparePairSelector does not matter. The TABLE_INFO
// columns are left to the callers.
void QVComparePairImp::readRow(const DBSelectorReader& row)
{
    name_ = row["NAME"].asString();
    id_ = row[kPairId].asInt();
    groupId_ = row[kGroupId].asInt();
    enabled_ = isNo(row["EXCLUDE"]);
    srcTableName_ = row["SRC_TABLE_NAME"].asString();
    targTableName_ = row["TARG_TABLE_NAME"].asString();
    pkeySystemMapped_ = isYes(row["PKEY_SYSTEM_MAPPED"]);
    colsSystemMapped_ = isYes(row["COLS_SYSTEM_MAPPED"]);
    srcPkeyName_ = textOf(row["SRC_PKEY_NAME"]);
    targPkeyName_ = textOf(row["TARG_PKEY_NAME"]);
    srcPartitionId_ = row["SRC_PARTITION_ID"].asInt();
    targPartitionId_ = row["TARG_PARTITION_ID"].asInt();
    profile_.setId(row["PROFILE_ID"].asInt());
    // Only the low two bits of STATUS are kept; for example, a stored 6 becomes 2.
    status_ = row["STATUS"].asInt() & 3;
    createDate_ = RecordSteps::readDate(row["CREATE_DATE"]);
    modifyDate_ = RecordSteps::readDate(row["MODIFY_DATE"]);
    validationDate_ = RecordSteps::readDate(row["VALIDATION_DATE"]);
    // The hash is taken from the modify date that was just read, so it matches what is stored.
    modifyDateHash_ = modifyDate_.hash();
    deltaProcessingEnabled_ = isYes(row["DELTA_PROCESSING_ENABLED"]);
}

// Reads the catalog and schema names that the loadRow join selects but does not store.
int QVComparePairImp::loadTableInfo()
{
    RWDBTable t = connection_.table(kTableInfo);
    RWDBSelector select = connection_.selector();
    select << t["SRC_CATALOG_NAME"] << t["SRC_SCHEMA_NAME"] << t["TARG_CATALOG_NAME"] << t["TARG_SCHEMA_NAME"];
    select.where(ownRows(t));
    return RecordSteps::readOneRow(
        connection_, select,
        [this](const DBSelectorReader& row) {
            srcCatalogName_ = textOf(row["SRC_CATALOG_NAME"]);
            srcSchemaName_ = textOf(row["SRC_SCHEMA_NAME"]);
            targCatalogName_ = textOf(row["TARG_CATALOG_NAME"]);
            targSchemaName_ = textOf(row["TARG_SCHEMA_NAME"]);
        },
        codes);
}

// The group's fields are copied from the given object instead of being read from the repository,
// which avoids a group select per pair.
void QVComparePairImp::copyGroup(const QVGroup& group)
{
    groupId_ = group.getId();
    groupName_ = group.getName();
    groupDescription_ = group.getDescription();
    srcConnectionId_ = group.getSrcConnection().getId();
    srcConnectionName_ = group.getSrcConnection().getName();
    targConnectionId_ = group.getTargConnection().getId();
    targConnectionName_ = group.getTargConnection().getName();
}

// When no role is asked, nothing is read and Success is returned. Rows are appended to the
// existing lists, which this step does not empty.
int QVComparePairImp::loadColumnPairs(int32_t flags)
{
    const RolesRead roles = rolesRead(flags, pkeySystemMapped_, colsSystemMapped_);
    if (!roles.any)
        return Success;
    RWDBTable t = connection_.table(kColumns);
    const auto yes = [&t](const char* column, F text) { return rwdbTrimTrailing(t[column]) == flagText(text); };
    RWDBCriterion role;
    // When all three roles are read, no role condition is added, so every row of the pair matches.
    if (!(roles.key && roles.hashAndLiteral && roles.omit)) {
        if (roles.key)
            role = role || yes("KEY_COLUMN", ColumnsKeyYes);
        if (roles.hashAndLiteral)
            role = role || yes("LITERAL_COLUMN", ColumnsLiteralYes) || yes("HASH_COLUMN", ColumnsHashYes);
        if (roles.omit)
            role = role || yes("OMIT", ColumnsOmitYes);
    }
    RWDBSelector select = connection_.selector();
    select << t["SRC_COLUMN_NAME"] << t["SRC_DATATYPE"] << t["SRC_DATATYPE_NUMBER"] << t["TARG_COLUMN_NAME"]
           << t["TARG_DATATYPE"] << t["TARG_DATATYPE_NUMBER"] << t["COLUMN_ID"] << trimmed(t, "KEY_COLUMN")
           << trimmed(t, "HASH_COLUMN") << trimmed(t, "LITERAL_COLUMN") << trimmed(t, "OMIT");
    select.where(ownRows(t) && role);
    // Each role's rows in stored position order, so that list position and
    // COLUMN_ID agree whatever order the rows were written in.
    select.orderBy(t["COLUMN_ID"]);
    // The datatype number is taken from the row, or derived from the datatype name when it is
    // NULL. The target name and datatype are set only when they are not NULL, so a NULL leaves the
    // column's defaults.
    return readRows(connection_, select, [this](const DBSelectorReader& row) {
        QVColumnPair pair;
        QVColumn& src = pair.getSrc();
        src.setName(textOf(row["SRC_COLUMN_NAME"]));
        src.setDatatype(textOf(row["SRC_DATATYPE"]));
        const RWDBValue& srcNumber = row["SRC_DATATYPE_NUMBER"];
        src.setDatatypeNumber(srcNumber.isNull() ? getDatatypeNumber(src.getDatatype()) : srcNumber.asInt());
        QVColumn& targ = pair.getTarg();
        if (!row["TARG_COLUMN_NAME"].isNull())
            targ.setName(row["TARG_COLUMN_NAME"].asString());
        if (!row["TARG_DATATYPE"].isNull())
            targ.setDatatype(row["TARG_DATATYPE"].asString());
        const RWDBValue& targNumber = row["TARG_DATATYPE_NUMBER"];
        targ.setDatatypeNumber(targNumber.isNull() ? getDatatypeNumber(targ.getDatatype()) : targNumber.asInt());
        pair.setColumnId(row["COLUMN_ID"].asInt());
        // The first role that holds decides; a row with none is dropped.
        if (is(row["KEY_COLUMN"], ColumnsKeyYes))
            keyColumnPairs_.append(pair);
        else if (is(row["HASH_COLUMN"], ColumnsHashYes))
            hashColumnPairs_.append(pair);
        else if (is(row["LITERAL_COLUMN"], ColumnsLiteralYes))
            literalColumnPairs_.append(pair);
        else if (is(row["OMIT"], ColumnsOmitYes))
            omittedColumns_.append(src);
    });
}

// Formats are placed by list index, so this step must run after loadColumnPairs has filled the
// lists. Example: a hash row with COLUMN_ID 2 lands on hashColumnPairs_[2], the third hash pair.
// It reads nothing unless key or column info is asked.
int QVComparePairImp::loadFormats(int32_t flags)
{
    using G = QVComparePair::GetFlags;
    if (!(flags & (G::GetFlagPkeyInfo | G::GetFlagColsInfo)))
        return Success;
    const RolesRead roles = rolesRead(flags, pkeySystemMapped_, colsSystemMapped_);
    RWDBTable t = connection_.table(kFormats);
    RWDBSelector select = connection_.selector();
    select << trimmed(t, "HASH_COLUMN") << trimmed(t, "LITERAL_COLUMN") << trimmed(t, "KEY_COLUMN") << t["COLUMN_ID"]
           << trimmed(t, "SIDE") << t["FORMAT"] << t["PREC"] << t["SCALE"] << t["TIMEZONE"];
    select.where(ownRows(t));
    select.orderBy(t["COLUMN_ID"]);
    return readRows(connection_, select, [&](const DBSelectorReader& row) {
        // A row addresses a pair by role and COLUMN_ID; rows of a role this load
        // did not read, or beyond the role's list, are passed over.
        QVColumnPairs* pairs = nullptr;
        // Rows of omitted columns, or rows with no role flag, leave pairs null and are skipped.
        if (is(row["HASH_COLUMN"], FormatsHashYes))
            pairs = roles.hashAndLiteral ? &hashColumnPairs_ : nullptr;
        else if (is(row["LITERAL_COLUMN"], FormatsLiteralYes))
            pairs = roles.hashAndLiteral ? &literalColumnPairs_ : nullptr;
        else if (is(row["KEY_COLUMN"], FormatsKeyYes))
            pairs = roles.key ? &keyColumnPairs_ : nullptr;
        const int32_t position = row["COLUMN_ID"].asInt();
        if (pairs == nullptr || position < 0 || static_cast<size_t>(position) >= pairs->size())
            return;
        QVColumnPair& pair = pairs->at(position);
        // Any SIDE other than the source code, NULL included, is applied to the target column.
        QVColumn& column = is(row["SIDE"], FormatsSource) ? pair.getSrc() : pair.getTarg();
        column.setFormat(toFormat(row["FORMAT"].asInt()));
        // A NULL or -1 precision or scale means unset; a NULL timezone becomes empty.
        column.setPrecision(optionalInt(row["PREC"]));
        column.setScale(optionalInt(row["SCALE"]));
        column.setTimezone(textOf(row["TIMEZONE"]));
    });
}

// Without inFull, only the has flag is set, from a row count. With inFull, the settings are read
// in PARAM_ID order. has then counts every row, including rows whose PARAM_ID maps to no
// attribute, and it stays unchanged when the read fails.
int QVComparePairImp::loadEnscribeInfo(QVComparePair::side side, bool inFull)
{
    const bool source = side == QVComparePair::source;
    bool& has = source ? hasSrcEnscribeInfo_ : hasTargEnscribeInfo_;
    RWDBTable t = connection_.table(kEnscribeInfo);
    RWDBSelector select = connection_.selector();
    const RWDBCriterion where = ownRows(t) && sideIs(t, side, EnscribeInfoSource, EnscribeInfoTarget);
    if (!inFull) {
        select << rwdbCount(t["PARAM_ID"]).as("COUNT_RESULT");
        select.where(where);
        return readRows(connection_, select,
                        [&has](const DBSelectorReader& row) { has = row["COUNT_RESULT"].asInt64() > 0; });
    }
    select << t["PARAM_ID"] << t["INT_VAL"] << t["STR_VAL"];
    select.where(where);
    select.orderBy(t["PARAM_ID"]);
    QVComparePair::QVEnscribeInfo& settings = source ? srcEnscribeInfo_ : targEnscribeInfo_;
    int rows = 0;
    int status = readRows(
        connection_, select,
        [&settings](const DBSelectorReader& row) {
            const auto attribute = QVComparePair::toEnscribeInfoAttribute(row["PARAM_ID"].asInt());
            // Rows whose PARAM_ID does not map to an attribute are skipped, but they are still
            // counted in rows.
            if (attribute == QVComparePair::NoEnscribeInfoAttribute)
                return;
            // Every setting is a text; a row replaces what the map holds.
            std::string value = textOf(row["STR_VAL"]);
            auto found = settings.find(attribute);
            if (found != settings.end())
                found->second = std::move(value);
            else
                settings.insert(attribute, std::move(value));
        },
        &rows);
    if (status == Success)
        has = rows > 0;
    return status;
}

// With inFull, a TYPE of "S" is a where clause, and any other TYPE, NULL included, is a key range.
// A range is ASCII only when ENSCRIBE_TYPE is "A". A failed read leaves has and the lists
// unchanged.
int QVComparePairImp::loadPartitions(QVComparePair::side side, bool inFull)
{
    const bool source = side == QVComparePair::source;
    bool& has = source ? hasSrcPartitions_ : hasTargPartitions_;
    RWDBTable t = connection_.table(kPartitions);
    RWDBSelector select = connection_.selector();
    const RWDBCriterion where = ownRows(t) && sideIs(t, side, PartitionInfoSource, PartitionInfoTarget);
    if (!inFull) {
        select << rwdbCount(t["PARTITION_ID"]).as("COUNT_RESULT");
        select.where(where);
        return readRows(connection_, select,
                        [&has](const DBSelectorReader& row) { has = row["COUNT_RESULT"].asInt64() > 0; });
    }
    select << trimmed(t, "TYPE") << t["WHERE_CLAUSE"] << trimmed(t, "ENSCRIBE_TYPE") << t["STARTING_KEY"]
           << t["ENDING_KEY"] << t["NAME"];
    select.where(where);
    select.orderBy(t["PARTITION_ID"]);
    std::vector<QVWhereClause> clauses;
    std::vector<QVEnscribePartition> ranges;
    int status = readRows(connection_, select, [&](const DBSelectorReader& row) {
        if (textOf(row["TYPE"]) == "S") {
            QVWhereClause clause;
            clause.setWhereClause(textOf(row["WHERE_CLAUSE"]));
            clause.setName(textOf(row["NAME"]));
            clauses.push_back(clause);
        } else {
            QVEnscribePartition range;
            range.setAscii(textOf(row["ENSCRIBE_TYPE"]) == "A");
            range.setStartKey(textOf(row["STARTING_KEY"]));
            range.setEndKey(textOf(row["ENDING_KEY"]));
            range.setName(textOf(row["NAME"]));
            ranges.push_back(range);
        }
    });
    if (status != Success)
        return status;
    // A side with rows of both kinds gets only its where clauses.
    if (!clauses.empty()) {
        (source ? srcWhereClauses_ : targWhereClauses_) = std::move(clauses);
        has = true;
    } else if (!ranges.empty()) {
        (source ? srcEnscribePartitions_ : targEnscribePartitions_) = std::move(ranges);
        has = true;
    } else {
        // With no rows, the side's previous where clauses and ranges are not cleared; only has is
        // reset.
        has = false;
    }
    return Success;
}

namespace {

// Marks every pair of the ascending vector whose id the ascending ids of the
// select name. Both sequences are walked once, as a merge; an id with no
// pair in the vector is passed over.
int markPairs(DBConnection& connection, const char* table, QVComparePair::side side, uint32_t groupId,
              std::vector<QVComparePair>& pairs, void (QVComparePair::*mark)(bool), F source, F target)
{
    RWDBTable t = connection.table(table);
    RWDBSelector select = connection.selector();
    // DISTINCT gives each pair id once, however many rows it has on that side, and the order
    // ascends to match the merge below.
    select.distinct();
    select << t[kPairId];
    select.where(t[kGroupId] == groupId && sideIs(t, side, source, target));
    select.orderBy(t[kPairId]);
    // position carries over between rows, so pairs must ascend by id. Example: pairs 3, 5, 9 and
    // selected ids 5, 7, 9 mark 5, pass over 7 and mark 9.
    size_t position = 0;
    return readRows(connection, select, [&](const DBSelectorReader& row) {
        const uint32_t id = row[kPairId].asUnsigned();
        while (position < pairs.size() && static_cast<uint32_t>(pairs[position].getId()) < id)
            ++position;
        if (position < pairs.size() && static_cast<uint32_t>(pairs[position].getId()) == id)
            (pairs[position].*mark)(true);
    });
}

} // namespace

int QVComparePairImp::markPairsWithEnscribeInfo(DBConnection& connection, QVComparePair::side side, uint32_t groupId,
                                                std::vector<QVComparePair>& pairs)
{
    // The setter is chosen by side, so a source pass marks only source flags.
    return markPairs(connection, kEnscribeInfo, side, groupId, pairs,
                     side == QVComparePair::source ? &QVComparePair::setHasSrcEnscribeInfo
                                                   : &QVComparePair::setHasTargEnscribeInfo,
                     EnscribeInfoSource, EnscribeInfoTarget);
}

int QVComparePairImp::markPairsWithPartitions(DBConnection& connection, QVComparePair::side side, uint32_t groupId,
                                              std::vector<QVComparePair>& pairs)
{
    return markPairs(connection, kPartitions, side, groupId, pairs,
                     side == QVComparePair::source ? &QVComparePair::setHasSrcPartitions
                                                   : &QVComparePair::setHasTargPartitions,
                     PartitionInfoSource, PartitionInfoTarget);
}

// Loads every pair of the group with its TABLE_INFO names, in id order, without column pairs or
// formats. NotFound is returned when the group has none. The markers and profile loads run only
// while the status stays Success. Whatever was gathered is appended to pairs even when a step
// failed.
int QVComparePairImp::loadGroupPairs(const QVGroup& group, std::vector<QVComparePair>& pairs)
{
    DBConnection connection = group.getDBConnection();
    const unsigned groupId = unsignedId(group.getId());
    RWDBTable t = connection.table(kPairs);
    RWDBSelector select = comparePairSelector(connection, t);
    select.where(select.where() && t[kGroupId] == groupId);
    select.orderBy(t[kPairId]);

    // The pairs are gathered apart and appended at the end: the side markers
    // walk a vector that holds exactly this group's pairs in ascending id order,
    // whatever the caller's vector held before.
    std::vector<QVComparePair> found;
    int status = readRows(connection, select, [&](const DBSelectorReader& row) {
        // Each pair is built on the group's connection and filled from the joined row, so no
        // per-pair select is needed.
        QVComparePair pair(connection);
        QVComparePairImp& imp = pair.imp();
        imp.readRow(row);
        imp.srcCatalogName_ = textOf(row["SRC_CATALOG_NAME"]);
        imp.srcSchemaName_ = textOf(row["SRC_SCHEMA_NAME"]);
        imp.targCatalogName_ = textOf(row["TARG_CATALOG_NAME"]);
        imp.targSchemaName_ = textOf(row["TARG_SCHEMA_NAME"]);
        imp.copyGroup(group);
        imp.groupNumComparePairs_ = group.getNumComparePairs();
        found.push_back(pair);
    });
    if (status == Success && found.empty())
        status = NotFound;
    // The enscribe-info flags are set for the source side and then the target side; the first
    // failure stops the rest.
    for (QVComparePair::side side : {QVComparePair::source, QVComparePair::target})
        if (status == Success)
            status = markPairsWithEnscribeInfo(connection, side, groupId, found);
    for (QVComparePair::side side : {QVComparePair::source, QVComparePair::target})
        if (status == Success)
            status = markPairsWithPartitions(connection, side, groupId, found);

    // One load per profile id; every later pair of that id shares its body.
    std::map<int32_t, QVProfile> profiles;
    for (QVComparePair& pair : found) {
        if (status != Success)
            break;
        const int32_t profileId = pair.getProfile().getId();
        // A profile id of zero means no profile, and that pair is skipped.
        if (profileId == 0)
            continue;
        auto known = profiles.find(profileId);
        if (known != profiles.end()) {
            pair.setProfile(known->second);
            continue;
        }
        // A non-zero result from the profile load ends the loop with ProfileLoadFailed. Pairs
        // after that keep an unloaded profile.
        if (pair.getProfile().load(false, true) != 0)
            status = ProfileLoadFailed;
        else
            profiles.emplace(profileId, pair.getProfile());
    }
    pairs.insert(pairs.end(), found.begin(), found.end());
    return status;
}
