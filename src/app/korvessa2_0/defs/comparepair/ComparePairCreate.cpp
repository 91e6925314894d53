// The steps of QVComparePairImp::create and the row writers it shares with
// update. Each runs inside the entry point's transaction and answers a
// status; the entry point rolls back on anything but 0.
#include "app/korvessa2_0/defs/comparepair/ComparePairTables.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"

using namespace comparepair;

namespace {

// The codes with a different "not found".
RecordCodes withNotFound(int notFound)
{
    // Copies the shared codes and swaps only the not-found status, so a missing group reports
    // NoGroup and a missing profile NoProfile while every other outcome keeps its usual code.
    RecordCodes c = QVComparePairImp::codes;
    c.notFound = notFound;
    return c;
}

} // namespace

int QVComparePairImp::lookupGroup()
{
    return RecordSteps::idByName(connection_, kGroups, kGroupId, groupName_, groupId_, withNotFound(NoGroup));
}

int QVComparePairImp::lookupProfile()
{
    // The profile keeps its id behind getId/setId, so the id goes through a local that idByName
    // can fill and is then written back.
    int32_t id = profile_.getId();
    int status =
        RecordSteps::idByName(connection_, "PROFILES", "PROFILE_ID", profile_.getName(), id, withNotFound(NoProfile));
    // The id is written back whatever the status, so after a failure the profile holds whatever
    // idByName left in the local.
    profile_.setId(id);
    return status;
}

int QVComparePairImp::checkName()
{
    RWDBTable t = connection_.table(kPairs);
    // A name clashes only within the same group: the same name under another group id passes this
    // check.
    return RecordSteps::checkName(connection_, t, t["NAME"] == name_ && t[kGroupId] == unsignedId(groupId_), codes);
}

int QVComparePairImp::newId()
{
    // Fills id_ with a new pair id drawn through the kKey table; insertRow and every child-row
    // writer store id_, so this step must come before them.
    return RecordSteps::newId(connection_, kKey, kPairId, id_, codes);
}

int QVComparePairImp::adjustGroupCount(int32_t change)
{
    RWDBTable t = connection_.table(kGroups);
    RWDBUpdater update = t.updater();
    // The count is changed in place by an SQL expression (NUM_COMPARE_PAIRS + change), so no read
    // comes first; a change of -1 lowers it by one.
    update.set("NUM_COMPARE_PAIRS", t["NUM_COMPARE_PAIRS"] + change);
    update.where(t[kGroupId] == unsignedId(groupId_));
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVComparePairImp::insertRow()
{
    std::vector<std::string> columns{"NAME",
                                     kGroupId,
                                     kPairId,
                                     "EXCLUDE",
                                     "SRC_TABLE_NAME",
                                     "TARG_TABLE_NAME",
                                     "PKEY_SYSTEM_MAPPED",
                                     "COLS_SYSTEM_MAPPED",
                                     "SRC_PKEY_NAME",
                                     "TARG_PKEY_NAME",
                                     "PROFILE_ID",
                                     "SRC_PARTITION_ID",
                                     "TARG_PARTITION_ID",
                                     "STATUS",
                                     "LAST_RUN_ID",
                                     "DELTA_PROCESSING_ENABLED"};
    // The date column names are appended here and given values by setDateValues further down; both
    // calls must name the same columns or the inserter's list and its values disagree.
    RecordSteps::addDateColumns(connection_, columns, {"VALIDATION_DATE"});
    RWDBInserter insert = connection_.table(kPairs).inserter(columns);
    insert.set("NAME", name_);
    insert.set(kGroupId, unsignedId(groupId_));
    insert.set(kPairId, unsignedId(id_));
    // EXCLUDE stores the inverse of enabled_, so an enabled pair is written as flag(false).
    insert.set("EXCLUDE", flag(!enabled_));
    insert.set("SRC_TABLE_NAME", srcTableName_);
    insert.set("TARG_TABLE_NAME", targTableName_);
    insert.set("PKEY_SYSTEM_MAPPED", flag(pkeySystemMapped_));
    insert.set("COLS_SYSTEM_MAPPED", flag(colsSystemMapped_));
    // A system-chosen key has no index name.
    insert.set("SRC_PKEY_NAME", pkeySystemMapped_ ? RWDBExpr() : RecordSteps::textOrNull(srcPkeyName_));
    insert.set("TARG_PKEY_NAME", pkeySystemMapped_ ? RWDBExpr() : RecordSteps::textOrNull(targPkeyName_));
    insert.set("PROFILE_ID", unsignedId(profile_.getId()));
    insert.set("SRC_PARTITION_ID", srcPartitionId_);
    insert.set("TARG_PARTITION_ID", targPartitionId_);
    // A new pair starts with STATUS 0 and LAST_RUN_ID 0.
    insert.set("STATUS", 0);
    insert.set("LAST_RUN_ID", 0);
    insert.set("DELTA_PROCESSING_ENABLED", flag(deltaProcessingEnabled_));
    RecordSteps::setDateValues(connection_, insert, {"VALIDATION_DATE"});
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVComparePairImp::insertTableInfo()
{
    RWDBInserter insert = connection_.table(kTableInfo)
                              .inserter({kGroupId, kPairId, "SRC_CATALOG_NAME", "SRC_SCHEMA_NAME", "TARG_CATALOG_NAME",
                                         "TARG_SCHEMA_NAME"});
    insert.set(kGroupId, unsignedId(groupId_));
    insert.set(kPairId, unsignedId(id_));
    insert.set("SRC_CATALOG_NAME", srcCatalogName_);
    insert.set("SRC_SCHEMA_NAME", srcSchemaName_);
    insert.set("TARG_CATALOG_NAME", targCatalogName_);
    insert.set("TARG_SCHEMA_NAME", targSchemaName_);
    connection_.execute(insert);
    return RecordSteps::executed(connection_, codes);
}

int QVComparePairImp::insertColumnPairs()
{
    // Create writes every group: key, hash and literal pairs, then the omitted columns.
    return writeColumnRows(true, true, true);
}

int QVComparePairImp::insertPartitions(QVComparePair::side side)
{
    // Partition ids start at 1 on create; the shared writer takes the first id as a parameter.
    return writePartitionRows(side, 1);
}

int QVComparePairImp::insertEnscribeInfo(QVComparePair::side side)
{
    return writeEnscribeInfoRows(side);
}

int QVComparePairImp::insertFormats()
{
    return writeFormatRows();
}

// ---- writers shared with update

namespace {

enum Role { Key, Hash, Literal, Omit };

// One role flag "Y ", the other three "N ".
void setRoleFlags(RWDBInserter& insert, Role role, bool withOmit)
{
    // The format table has no OMIT column, so writeFormatRows passes withOmit false and only the
    // other three flags are set.
    if (withOmit)
        insert.set("OMIT", flag(role == Omit));
    insert.set("HASH_COLUMN", flag(role == Hash));
    insert.set("LITERAL_COLUMN", flag(role == Literal));
    insert.set("KEY_COLUMN", flag(role == Key));
}

} // namespace

int QVComparePairImp::writeColumnRows(bool keys, bool hashAndLiteral, bool omitted)
{
    // One inserter serves every row: each row sets all its columns, executes, then clear() empties
    // the values before the next row.
    RWDBInserter insert = connection_.table(kColumns).inserter(
        {kGroupId, kPairId, "OMIT", "HASH_COLUMN", "LITERAL_COLUMN", "KEY_COLUMN", "COLUMN_ID", "SRC_COLUMN_NAME",
         "TARG_COLUMN_NAME", "SRC_DATATYPE", "TARG_DATATYPE", "SRC_DATATYPE_NUMBER", "TARG_DATATYPE_NUMBER"});
    auto write = [&](Role role, int32_t position, const QVColumn& src, const QVColumn* targ) {
        insert.set(kGroupId, unsignedId(groupId_));
        insert.set(kPairId, unsignedId(id_));
        setRoleFlags(insert, role, true);
        insert.set("COLUMN_ID", position);
        insert.set("SRC_COLUMN_NAME", src.getName());
        insert.set("SRC_DATATYPE", src.getDatatype());
        insert.set("SRC_DATATYPE_NUMBER", src.getDatatypeNumber());
        // An omitted column has no target.
        insert.set("TARG_COLUMN_NAME", targ ? RWDBExpr(targ->getName()) : RWDBExpr());
        insert.set("TARG_DATATYPE", targ ? RWDBExpr(targ->getDatatype()) : RWDBExpr());
        insert.set("TARG_DATATYPE_NUMBER", targ ? RWDBExpr(targ->getDatatypeNumber()) : RWDBExpr());
        connection_.execute(insert);
        insert.clear();
        return RecordSteps::executed(connection_, codes);
    };
    auto writePairs = [&](Role role, QVColumnPairs& pairs) -> int {
        int32_t position = 0;
        for (QVColumnPair& pair : pairs) {
            // The in-memory pair gets the same position that is written as COLUMN_ID; positions
            // restart at 0 for each role, so two key pairs get 0 and 1 and the first hash pair 0
            // again.
            pair.setColumnId(position);
            // Any failed row stops the group, and the failure is reported as RepositoryFailure
            // whatever status write returned.
            if (write(role, position++, pair.getSrc(), &pair.getTarg()) != Success)
                return RepositoryFailure;
        }
        return Success;
    };

    int status = Success;
    if (keys)
        status = writePairs(Key, keyColumnPairs_);
    // Each group runs only when the ones before it succeeded; the flags let a caller rewrite some
    // groups and leave the others alone.
    if (status == Success && hashAndLiteral)
        status = writePairs(Hash, hashColumnPairs_);
    if (status == Success && hashAndLiteral)
        status = writePairs(Literal, literalColumnPairs_);
    if (status == Success && omitted) {
        // Omitted columns number their own positions from 0 and are written with a null target.
        int32_t position = 0;
        for (const QVColumn& column : omittedColumns_)
            if ((status = write(Omit, position++, column, nullptr)) != Success)
                break;
    }
    return status;
}

int QVComparePairImp::writeFormatRows()
{
    RWDBInserter insert =
        connection_.table(kFormats).inserter({kGroupId, kPairId, "HASH_COLUMN", "LITERAL_COLUMN", "KEY_COLUMN",
                                              "COLUMN_ID", "SIDE", "FORMAT", "PREC", "SCALE", "TIMEZONE"});
    auto write = [&](Role role, int32_t position, QVComparePair::side side, const QVColumn& column) -> int {
        // A column without a format writes no row but still takes its position, so COLUMN_ID lines
        // up with the rows from writeColumnRows.
        if (column.getFormat() == QVFormat::None)
            return Success;
        // A precision or scale of -1 is stored as null rather than as -1.
        const auto orNull = [](int32_t value) { return value == -1 ? RWDBExpr() : RWDBExpr(value); };
        insert.set(kGroupId, unsignedId(groupId_));
        insert.set(kPairId, unsignedId(id_));
        setRoleFlags(insert, role, false);
        insert.set("COLUMN_ID", position);
        insert.set("SIDE", sideCode(side));
        insert.set("FORMAT", static_cast<int32_t>(column.getFormat()));
        insert.set("PREC", orNull(column.getPrecision()));
        insert.set("SCALE", orNull(column.getScale()));
        insert.set("TIMEZONE", RecordSteps::textOrNull(column.getTimezone()));
        connection_.execute(insert);
        insert.clear();
        return RecordSteps::executed(connection_, codes);
    };
    // Key, hash and literal pairs in that order; the position restarts at 0 for each role and is
    // shared by the source and target rows of one pair.
    for (auto [role, pairs] : {std::make_pair(Key, &keyColumnPairs_), std::make_pair(Hash, &hashColumnPairs_),
                               std::make_pair(Literal, &literalColumnPairs_)}) {
        int32_t position = 0;
        for (const QVColumnPair& pair : *pairs) {
            // The source row goes before the target row; a failure of either ends the whole write
            // with RepositoryFailure.
            if (write(role, position, QVComparePair::source, pair.getSrc()) != Success ||
                write(role, position, QVComparePair::target, pair.getTarg()) != Success)
                return RepositoryFailure;
            ++position;
        }
    }
    return Success;
}

int QVComparePairImp::writePartitionRows(QVComparePair::side side, int32_t firstId)
{
    const bool source = side == QVComparePair::source;
    const std::vector<QVWhereClause>& clauses = source ? srcWhereClauses_ : targWhereClauses_;
    const std::vector<QVEnscribePartition>& ranges = source ? srcEnscribePartitions_ : targEnscribePartitions_;
    // A side with neither where clauses nor Enscribe ranges writes nothing and succeeds.
    if (clauses.empty() && ranges.empty())
        return Success;

    RWDBInserter insert = connection_.table(kPartitions)
                              .inserter({kGroupId, kPairId, "PARTITION_ID", "TYPE", "SIDE", "WHERE_CLAUSE",
                                         "ENSCRIBE_TYPE", "STARTING_KEY", "ENDING_KEY", "NAME"});
    auto write = [&](int32_t partitionId) {
        insert.set(kGroupId, unsignedId(groupId_));
        insert.set(kPairId, unsignedId(id_));
        insert.set("PARTITION_ID", partitionId);
        insert.set("SIDE", sideCode(side));
        connection_.execute(insert);
        insert.clear();
        return RecordSteps::executed(connection_, codes);
    };
    // A side holding both kinds keeps only its SQL partitions.
    int32_t partitionId = firstId;
    if (!clauses.empty()) {
        for (const QVWhereClause& clause : clauses) {
            // An SQL partition is type "S " with ENSCRIBE_TYPE "Z " and null keys; every code here
            // is two characters wide.
            insert.set("TYPE", "S ");
            insert.set("WHERE_CLAUSE", clause.getWhereClause());
            insert.set("ENSCRIBE_TYPE", "Z ");
            insert.set("STARTING_KEY", RWDBExpr());
            insert.set("ENDING_KEY", RWDBExpr());
            insert.set("NAME", clause.getName());
            // Ids run upward from firstId across the side's rows, so firstId 1 with three clauses
            // gives 1, 2 and 3.
            if (write(partitionId++) != Success)
                return RepositoryFailure;
        }
        return Success;
    }
    for (const QVEnscribePartition& range : ranges) {
        insert.set("TYPE", "E ");
        insert.set("WHERE_CLAUSE", RWDBExpr());
        // An Enscribe range is type "E " with a null where clause; isAscii picks "A " or "X " for
        // its key kind.
        insert.set("ENSCRIBE_TYPE", range.isAscii() ? "A " : "X ");
        insert.set("STARTING_KEY", range.getStartKey());
        insert.set("ENDING_KEY", range.getEndKey());
        insert.set("NAME", range.getName());
        if (write(partitionId++) != Success)
            return RepositoryFailure;
    }
    return Success;
}

int QVComparePairImp::writeEnscribeInfoRows(QVComparePair::side side)
{
    const QVComparePair::QVEnscribeInfo& settings =
        side == QVComparePair::source ? srcEnscribeInfo_ : targEnscribeInfo_;
    // A side with no settings writes no rows and succeeds.
    if (settings.size() == 0)
        return Success;
    RWDBInserter insert =
        connection_.table(kEnscribeInfo)
            .inserter({kGroupId, kPairId, "SIDE", "PARAM_ID", "PARAM_SUBID", "PARAM_TYPE", "INT_VAL", "STR_VAL"});
    // Ascending attribute order; every setting is a text, an empty one stored
    // as an empty text.
    for (const auto& [attribute, value] : settings) {
        const int32_t wireId = QVComparePair::fromEnscribeInfoAttribute(attribute);
        // An attribute that maps to wire id 0 is skipped and gets no row.
        if (wireId == 0)
            continue;
        insert.set(kGroupId, unsignedId(groupId_));
        insert.set(kPairId, unsignedId(id_));
        insert.set("SIDE", sideCode(side));
        insert.set("PARAM_ID", wireId);
        insert.set("PARAM_SUBID", 0);
        insert.set("PARAM_TYPE", "S ");
        // Every setting is written as a text parameter, so INT_VAL and PARAM_SUBID are always 0.
        insert.set("INT_VAL", 0u);
        insert.set("STR_VAL", value);
        connection_.execute(insert);
        insert.clear();
        // Unlike the other writers, this one checks hasError itself and answers RepositoryFailure,
        // without going through executed and codes.
        if (connection_.hasError())
            return RepositoryFailure;
    }
    return Success;
}
