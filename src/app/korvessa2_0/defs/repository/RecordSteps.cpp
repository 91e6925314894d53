/*
 * Shared repository steps for definition records: a transaction wrapper, existence and reference
 * checks, id allocation from a key table, single-row reads, modify-date checks, detail-row writes
 * and text and number helpers. Each step answers a generic outcome through the caller's
 * RecordCodes, so each record class keeps its own status numbers. inTransaction rolls back
 * whatever earlier steps wrote when the steps answer anything but success or a committed notFound.
 */
#include "app/korvessa2_0/defs/repository/RecordSteps.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "platform/db/RWDBFunctions.h"

bool RecordSteps::isSet(const DBConnection& connection)
{
    // Tests the handle through RWHandleBase, apart from connection.isValid(), which later checks
    // call; callers test this first.
    return static_cast<const RWHandleBase&>(connection).isValid();
}

namespace {

// Reads every row the selector gives and counts them; a failed fetch ends the
// reading and sets status to the failure code.
int countRows(DBConnection& connection, const RWDBSelector& select, int failure, int& status)
{
    DBSelectorReader reader = connection.reader(select);
    int rows = 0;
    for (;;) {
        int r = connection.fetch(reader);
        // A failed fetch sets status and, through the next test, also ends the loop.
        if (r < 0)
            status = failure;
        if (r <= 0)
            break;
        ++rows;
    }
    return rows;
}

} // namespace

int RecordSteps::inTransaction(DBConnection& connection, const RecordCodes& codes, const std::function<int()>& steps,
                               bool commitWhenNotFound)
{
    DBTransaction transaction(connection);
    // A broken connection or a failed begin answers the failure code before any step runs.
    if (!connection.isValid() || transaction.beginFailed())
        return codes.failure;
    int status = steps();
    if (status == Success) {
        RWDBStatus s = transaction.commit();
        // A step success still becomes failure when the commit fails or the connection broke
        // meanwhile.
        return connection.isValid() && s.isValid() ? Success : codes.failure;
    }
    // Example: a load whose row is missing answers notFound; with commitWhenNotFound it commits
    // instead of rolling back and answers notFound when that commit succeeds. Any other failing
    // status rolls back.
    RWDBStatus s = commitWhenNotFound && status == codes.notFound ? transaction.commit() : transaction.rollback();
    // A failed commit or rollback replaces the steps' status with failure.
    if (!connection.isValid() || !s.isValid())
        return codes.failure;
    return status;
}

int RecordSteps::loadSteps(DBConnection& connection, const RecordCodes& codes, bool keySet, int missingKey,
                           const std::function<int()>& steps)
{
    // The order fixes which answer wins: an unset connection is badArgument even when the key is
    // missing too.
    if (!isSet(connection))
        return codes.badArgument;
    if (!keySet)
        return missingKey;
    if (!connection.isValid())
        return codes.failure;
    return inTransaction(connection, codes, steps, true);
}

int RecordSteps::checkName(DBConnection& connection, const RWDBTable& table, const RWDBCriterion& sameName,
                           const RecordCodes& codes)
{
    RWDBSelector select = connection.selector();
    select << table["NAME"];
    select.where(sameName);
    int status = RecordSteps::Success;
    const int rows = countRows(connection, select, codes.failure, status);
    // A name that was seen exists, whatever happened after it.
    return rows > 0 ? NameExists : status;
}

int RecordSteps::checkName(DBConnection& connection, const std::string& table, const std::string& name,
                           const RecordCodes& codes)
{
    RWDBTable t = connection.table(table);
    return checkName(connection, t, t["NAME"] == name, codes);
}

int RecordSteps::newId(DBConnection& connection, const std::string& keyTable, const std::string& idColumn, int32_t& id,
                       const RecordCodes& codes)
{
    RWDBTable key = connection.table(keyTable);
    RWDBUpdater update = key.updater();
    // The key column is raised by one in place and read back in the same transaction; for example
    // a stored 41 becomes 42, and 42 is the new id.
    update.set(idColumn, key[idColumn] + 1);
    connection.execute(update);
    if (connection.hasError())
        return codes.failure;

    RWDBSelector select = connection.selector();
    select << key[idColumn];
    DBSelectorReader reader = connection.reader(select);
    int rows = 0;
    for (;;) {
        int r = connection.fetch(reader);
        if (r < 0)
            return codes.failure;
        if (r == 0)
            break;
        id = reader[idColumn].asInt();
        ++rows;
    }
    // An empty key table is caught here as noKeyRow; with several rows id keeps the last value
    // read.
    return rows == 0 ? codes.noKeyRow : Success;
}

int RecordSteps::readOneRow(DBConnection& connection, const RWDBSelector& selector,
                            const std::function<void(const DBSelectorReader&)>& onRow, const RecordCodes& codes)
{
    DBSelectorReader reader = connection.reader(selector);
    int rows = 0;
    for (;;) {
        int r = connection.fetch(reader);
        // A failed read is a repository failure, never "not found".
        if (r < 0)
            return codes.failure;
        if (r == 0)
            break;
        // onRow runs for every row, so when two rows match, whatever it fills holds the second
        // row's values and the answer is moreThanOne.
        onRow(reader);
        ++rows;
    }
    if (rows == 0)
        return codes.notFound;
    if (rows > 1)
        return codes.moreThanOne;
    return Success;
}

int RecordSteps::idByName(DBConnection& connection, const std::string& table, const std::string& idColumn,
                          const std::string& name, int32_t& id, const RecordCodes& codes)
{
    RWDBTable t = connection.table(table);
    RWDBSelector select = connection.selector();
    select << t[idColumn];
    select.where(t["NAME"] == name);
    return readOneRow(
        connection, select, [&](const DBSelectorReader& row) { id = row[idColumn].asInt(); }, codes);
}

int RecordSteps::checkModifyDate(DBConnection& connection, const std::string& table, const std::string& idColumn,
                                 const std::string& name, uint32_t token, int32_t& id, const RecordCodes& codes)
{
    RWDBTable t = connection.table(table);
    RWDBSelector select = connection.selector();
    select << t["MODIFY_DATE"] << t[idColumn];
    select.where(t["NAME"] == name);
    bool changed = false;
    const int status = readOneRow(
        connection, select,
        [&](const DBSelectorReader& row) {
            // Example: a loaded hash of 123 against a stored date hashing to 123 sets id and
            // answers Success; any other hash leaves id untouched and answers Changed.
            if (readDate(row["MODIFY_DATE"]).hash() != token)
                changed = true;
            else
                id = row[idColumn].asInt();
        },
        codes);
    // notFound, moreThanOne and failure take precedence over Changed.
    if (status != Success)
        return status;
    return changed ? Changed : Success;
}

int RecordSteps::checkModifyDate(DBConnection& connection, const RWDBTable& table, const RWDBCriterion& where,
                                 uint32_t token, const RecordCodes& codes)
{
    RWDBSelector select = connection.selector();
    select << table["MODIFY_DATE"];
    select.where(where);
    DBSelectorReader reader = connection.reader(select);
    int rows = 0;
    int status = Success;
    for (;;) {
        int r = connection.fetch(reader);
        if (r < 0)
            return codes.failure;
        if (r == 0)
            break;
        ++rows;
        // Unlike the name form, any number of rows is accepted; one mismatch among them answers
        // Changed.
        if (readDate(reader["MODIFY_DATE"]).hash() != token)
            status = Changed;
    }
    return rows == 0 ? codes.notFound : status;
}

int RecordSteps::checkReferences(DBConnection& connection, const std::string& table, const std::string& column,
                                 int32_t id, const RecordCodes& codes)
{
    RWDBTable t = connection.table(table);
    RWDBSelector select = connection.selector();
    select << t["NAME"];
    select.where(t[column] == id);
    int status = RecordSteps::Success;
    const int rows = countRows(connection, select, codes.failure, status);
    // A reference that was seen wins over a later fetch failure.
    return rows > 0 ? codes.referenced : status;
}

int RecordSteps::executed(const DBConnection& connection, const RecordCodes& codes)
{
    // Only the connection's error state is consulted, not a count of affected rows.
    return connection.hasError() ? codes.failure : Success;
}

void RecordSteps::addDateColumns(const DBConnection& connection, std::vector<std::string>& columns,
                                 const std::vector<std::string>& moreDates)
{
    // With repository date defaults the date columns are left out entirely; setDateValues must get
    // the same moreDates so columns and values match.
    if (connection.getPersistence().hasDateDefaults())
        return;
    columns.push_back("CREATE_DATE");
    columns.push_back("MODIFY_DATE");
    columns.insert(columns.end(), moreDates.begin(), moreDates.end());
}

void RecordSteps::setDateValues(const DBConnection& connection, RWDBInserter& inserter,
                                const std::vector<std::string>& moreDates)
{
    if (connection.getPersistence().hasDateDefaults())
        return;
    inserter.set("CREATE_DATE", rwdbSystemDateTime());
    inserter.set("MODIFY_DATE", rwdbSystemDateTime());
    for (const std::string& column : moreDates)
        inserter.set(column, rwdbSystemDateTime());
}

RWDateTime RecordSteps::readDate(const RWDBValue& value)
{
    // A NULL date column gives a null RWDateTime.
    if (value.isNull())
        return RWDateTime(RWDateTime::setNull);
    return value.asDateTime().toDateTime();
}

RWDBExpr RecordSteps::textOrNull(const std::string& text)
{
    // An empty text is written as NULL, so it reads back as NULL rather than an empty string.
    return text.empty() ? RWDBExpr() : RWDBExpr(text);
}

bool RecordSteps::fits(const std::string& text, size_t maxCharacters)
{
    // Byte length is an upper bound on characters, so short texts skip the count.
    if (text.size() <= maxCharacters)
        return true;
    size_t characters = 0;
    // Example: with a limit of 3, a UTF-8 text of 'a', a two-byte 'é' and 'b' has 4 bytes but 3
    // lead bytes, so it fits.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++characters; // continuation bytes belong to the character before
    return characters <= maxCharacters;
}

int64_t RecordSteps::toInt64(const std::string& text)
{
    // Parses like atoi but saturates: leading whitespace, an optional sign, then digits up to the
    // first non-digit; '12x' gives 12 and 'abc' gives 0.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Magnitude up to 2^63, the size of the most negative value.
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX) + 1;
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tests value*10+digit > limit without overflow: 922337203685477580 followed by 9 exceeds
        // 2^63 and saturates, while followed by 8 it reaches 2^63 exactly.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    // A magnitude of exactly 2^63 is INT64_MIN when negative and clamps to INT64_MAX when
    // positive.
    if (negative)
        return value == limit ? INT64_MIN : -static_cast<int64_t>(value);
    return value >= limit ? INT64_MAX : static_cast<int64_t>(value);
}

int32_t RecordSteps::toInt(const std::string& text)
{
    const int64_t value = toInt64(text);
    // Example: '3000000000' parses to 3000000000 and clamps to INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

namespace {

// The detail-row insert of insertDetails and insertWideDetails; wide stores
// integer values in 64 bits instead of clamping them to 32.
int writeDetails(DBConnection& connection, const std::string& table, const std::string& ownerColumn, int32_t ownerId,
                 bool withParamNumber, const std::vector<DetailEntry>& entries, const RecordCodes& codes, bool wide)
{
    // One inserter serves every entry; its columns always run from PARAM_ID to STR_VAL, with
    // PARAM_NUMBER added when asked.
    std::vector<std::string> columns{ownerColumn};
    if (withParamNumber)
        columns.push_back("PARAM_NUMBER");
    for (const char* c : {"PARAM_ID", "PARAM_SUBID", "PARAM_TYPE", "INT_VAL", "STR_VAL"})
        columns.push_back(c);
    RWDBInserter insert = connection.table(table).inserter(columns);
    for (const DetailEntry& e : entries) {
        // Entries with parameter id 0 are left out without error.
        if (e.paramId == 0)
            continue;
        insert.set(ownerColumn, ownerId);
        if (withParamNumber)
            insert.set("PARAM_NUMBER", e.paramNumber);
        insert.set("PARAM_ID", e.paramId);
        insert.set("PARAM_SUBID", 0);
        if (e.isString) {
            // Every listed column is set for each row: a string setting gets INT_VAL 0 and its
            // text (NULL when empty), an integer setting its parsed value and a NULL STR_VAL.
            insert.set("PARAM_TYPE", "S ");
            insert.set("INT_VAL", 0);
            insert.set("STR_VAL", RecordSteps::textOrNull(e.value));
        } else {
            insert.set("PARAM_TYPE", "I ");
            if (wide)
                insert.set("INT_VAL", RecordSteps::toInt64(e.value));
            else
                insert.set("INT_VAL", RecordSteps::toInt(e.value));
            insert.set("STR_VAL", RWDBExpr());
        }
        connection.execute(insert);
        // The first failing insert stops the loop; rows already inserted are left to the enclosing
        // transaction.
        if (connection.hasError())
            return codes.failure;
        // Clearing after each execute lets the next entry set its values afresh.
        insert.clear();
    }
    return RecordSteps::Success;
}

} // namespace

int RecordSteps::insertDetails(DBConnection& connection, const std::string& table, const std::string& ownerColumn,
                               int32_t ownerId, bool withParamNumber, const std::vector<DetailEntry>& entries,
                               const RecordCodes& codes)
{
    return writeDetails(connection, table, ownerColumn, ownerId, withParamNumber, entries, codes, false);
}

int RecordSteps::insertWideDetails(DBConnection& connection, const std::string& table, const std::string& ownerColumn,
                                   int32_t ownerId, bool withParamNumber, const std::vector<DetailEntry>& entries,
                                   const RecordCodes& codes)
{
    return writeDetails(connection, table, ownerColumn, ownerId, withParamNumber, entries, codes, true);
}

int RecordSteps::deleteRows(DBConnection& connection, const std::string& table, const std::string& column, int32_t id,
                            const RecordCodes& codes)
{
    RWDBTable t = connection.table(table);
    return deleteRows(connection, t, t[column] == id, codes);
}

int RecordSteps::deleteRows(DBConnection& connection, const RWDBTable& table, const RWDBCriterion& where,
                            const RecordCodes& codes)
{
    RWDBDeleter remove = table.deleter();
    remove.where(where);
    connection.execute(remove);
    return executed(connection, codes);
}

int RecordSteps::lookupConnection(DBConnection& connection, QVConnection& side, int missing, const RecordCodes& codes)
{
    int32_t id = 0;
    std::string type;
    const int found = findConnection(connection, side.getName(), id, type);
    // The caller chooses what a missing connection answers; only a read failure maps to
    // codes.failure.
    if (found < 0)
        return codes.failure;
    if (found == 0)
        return missing;
    // side gets both id and type only on a match.
    side.setId(id);
    side.setType(type);
    return Success;
}

int RecordSteps::findConnection(DBConnection& connection, const std::string& name, int32_t& id, std::string& type)
{
    RWDBTable t = connection.table("CONNECTIONS");
    RWDBSelector select = connection.selector();
    select << t["CONNECTION_ID"] << t["TYPE"];
    select.where(t["NAME"] == name);
    DBSelectorReader reader = connection.reader(select);
    int found = 0;
    for (;;) {
        const int r = connection.fetch(reader);
        // Answers -1 on a read failure, 0 when no row has the name, 1 otherwise; with several rows
        // id and type come from the last one read.
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        id = reader["CONNECTION_ID"].asInt();
        type = reader["TYPE"].asString();
        found = 1;
    }
    return found;
}
