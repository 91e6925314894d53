// The steps of QVComparePairImp::update and remove. An update always rewrites
// the main row and the table names and, of the other parts, only those whose
// change flags are set; a remove deletes every row of the pair.
#include "app/korvessa2_0/defs/comparepair/ComparePairTables.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"

using namespace comparepair;

// Reads every pair id with this name in this group and answers NameExists if any of them belongs
// to another pair. The pair's own row matches when the name is unchanged and does not count.
// Example: own id 7 with rows 7 and 12 gives NameExists, while row 7 alone gives Success. A fetch
// below zero ends the check with RepositoryFailure, even after a clash was already seen.
int QVComparePairImp::checkRename()
{
    RWDBTable t = connection_.table(kPairs);
    RWDBSelector select = connection_.selector();
    select << t[kPairId];
    select.where(t["NAME"] == name_ && t[kGroupId] == unsignedId(groupId_));
    DBSelectorReader reader = connection_.reader(select);
    int status = Success;
    for (;;) {
        int r = connection_.fetch(reader);
        if (r < 0)
            return RepositoryFailure;
        if (r == 0)
            break;
        if (reader[kPairId].asInt() != id_)
            status = NameExists;
    }
    return status;
}

// Hands the stored main row and the token modifyDateHash_, set by the last load, to
// RecordSteps::checkModifyDate and answers its status unchanged.
int QVComparePairImp::checkModifyDate()
{
    RWDBTable t = connection_.table(kPairs);
    return RecordSteps::checkModifyDate(connection_, t, ownRows(t), modifyDateHash_, codes);
}

// Always writes the name, table names, enabled and delta flags, profile id, status, validation
// date and a fresh MODIFY_DATE. The key, column-mapping and partition-id columns are written only
// when their change flags are set, so those parts keep their stored values otherwise.
int QVComparePairImp::updateRow()
{
    RWDBTable t = connection_.table(kPairs);
    RWDBUpdater update = t.updater();
    update.set("NAME", name_);
    update.set("SRC_TABLE_NAME", srcTableName_);
    update.set("TARG_TABLE_NAME", targTableName_);
    update.set("EXCLUDE", flag(!enabled_));
    update.set("DELTA_PROCESSING_ENABLED", flag(deltaProcessingEnabled_));
    if (keyColumnsChanged_) {
        update.set("PKEY_SYSTEM_MAPPED", flag(pkeySystemMapped_));
        // With system-mapped keys, both key names are set to an empty RWDBExpr instead of the
        // names held in the pair.
        update.set("SRC_PKEY_NAME", pkeySystemMapped_ ? RWDBExpr() : RecordSteps::textOrNull(srcPkeyName_));
        update.set("TARG_PKEY_NAME", pkeySystemMapped_ ? RWDBExpr() : RecordSteps::textOrNull(targPkeyName_));
    }
    if (columnsChanged_)
        update.set("COLS_SYSTEM_MAPPED", flag(colsSystemMapped_));
    update.set("PROFILE_ID", unsignedId(profile_.getId()));
    if (srcPartitionsChanged_)
        update.set("SRC_PARTITION_ID", srcPartitionId_);
    if (targPartitionsChanged_)
        update.set("TARG_PARTITION_ID", targPartitionId_);
    update.set("STATUS", status_);
    update.set("VALIDATION_DATE", validationDate_);
    // The database's time, not the client's, becomes the new MODIFY_DATE, and that is the value a
    // later load hashes into its token.
    update.set("MODIFY_DATE", rwdbSystemDateTime());
    update.where(ownRows(t));
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVComparePairImp::updateTableInfo()
{
    RWDBTable t = connection_.table(kTableInfo);
    RWDBUpdater update = t.updater();
    update.set("SRC_CATALOG_NAME", srcCatalogName_);
    update.set("SRC_SCHEMA_NAME", srcSchemaName_);
    update.set("TARG_CATALOG_NAME", targCatalogName_);
    update.set("TARG_SCHEMA_NAME", targSchemaName_);
    update.where(ownRows(t));
    connection_.execute(update);
    return RecordSteps::executed(connection_, codes);
}

int QVComparePairImp::rewriteColumnPairs()
{
    // With no flag set, nothing is deleted or written and the column rows stay as stored.
    if (!keyColumnsChanged_ && !columnsChanged_ && !omittedColumnsChanged_)
        return Success;
    RWDBTable t = connection_.table(kColumns);
    const auto yes = [&t](const char* column, FlagText text) { return rwdbTrimTrailing(t[column]) == flagText(text); };
    // The criterion starts empty and gains one OR branch per changed role. Example: with only
    // omittedColumnsChanged_ set, it deletes the rows whose trimmed OMIT equals the yes text and
    // leaves the key, hash and literal rows in place.
    RWDBCriterion role;
    if (keyColumnsChanged_)
        role = role || yes("KEY_COLUMN", ColumnsKeyYes);
    if (columnsChanged_)
        role = role || yes("HASH_COLUMN", ColumnsHashYes) || yes("LITERAL_COLUMN", ColumnsLiteralYes);
    if (omittedColumnsChanged_)
        role = role || yes("OMIT", ColumnsOmitYes);
    // Rows are written back only after the delete succeeds; a failed delete answers its status and
    // writes nothing. The same three flags then choose which roles writeColumnRows writes.
    int status = RecordSteps::deleteRows(connection_, t, ownRows(t) && role, codes);
    if (status != Success)
        return status;
    return writeColumnRows(keyColumnsChanged_, columnsChanged_, omittedColumnsChanged_);
}

int QVComparePairImp::rewriteFormats()
{
    // Formats follow the hash and literal columns, so only columnsChanged_ rewrites them.
    if (!columnsChanged_)
        return Success;
    int status = deleteFormats();
    return status == Success ? writeFormatRows() : status;
}

int QVComparePairImp::rewritePartitions(QVComparePair::side side)
{
    RWDBTable t = connection_.table(kPartitions);
    const FlagText letter = side == QVComparePair::source ? PartitionInfoSource : PartitionInfoTarget;
    // Only the given side's rows are deleted; trimming lets a stored side marker with trailing
    // blanks match the letter's text.
    int status =
        RecordSteps::deleteRows(connection_, t, ownRows(t) && rwdbTrimTrailing(t["SIDE"]) == flagText(letter), codes);
    // The rewrite numbers a side's partitions from 0 (create from 1); readers
    // only order by the number.
    return status == Success ? writePartitionRows(side, 0) : status;
}

int QVComparePairImp::rewriteEnscribeInfo(QVComparePair::side side)
{
    RWDBTable t = connection_.table(kEnscribeInfo);
    const FlagText letter = side == QVComparePair::source ? EnscribeInfoSource : EnscribeInfoTarget;
    int status =
        RecordSteps::deleteRows(connection_, t, ownRows(t) && rwdbTrimTrailing(t["SIDE"]) == flagText(letter), codes);
    return status == Success ? writeEnscribeInfoRows(side) : status;
}

int QVComparePairImp::checkExists()
{
    RWDBTable t = connection_.table(kPairs);
    RWDBSelector select = connection_.selector();
    select << t[kPairId];
    select.where(ownRows(t));
    // The handler ignores the row, so only readOneRow's status, which tells whether the main row
    // was read, is answered.
    return RecordSteps::readOneRow(
        connection_, select, [](const DBSelectorReader&) {}, codes);
}

int QVComparePairImp::deleteOwnRows(const char* table)
{
    RWDBTable t = connection_.table(table);
    // ownRows(t) limits each of these deletes to this pair's rows in the named table.
    return RecordSteps::deleteRows(connection_, t, ownRows(t), codes);
}

int QVComparePairImp::deleteColumnPairs()
{
    return deleteOwnRows(kColumns);
}
int QVComparePairImp::deleteTableInfo()
{
    return deleteOwnRows(kTableInfo);
}
int QVComparePairImp::deletePartitions()
{
    return deleteOwnRows(kPartitions);
}
int QVComparePairImp::deleteEnscribeInfo()
{
    return deleteOwnRows(kEnscribeInfo);
}
int QVComparePairImp::deleteFormats()
{
    return deleteOwnRows(kFormats);
}
int QVComparePairImp::deleteRow()
{
    return deleteOwnRows(kPairs);
}
