#pragma once
// Repository steps that every definition class (connections, compare pairs,
// groups, jobs, profiles, favourites) shares: the transaction frame of an entry
// point, new ids from a one-row key table, the name check, id by name, the
// one-row load, the change check on MODIFY_DATE, reference checks, date
// columns on insert and the attribute detail rows. Each step answers a status
// code of its class (RecordCodes) and leaves the transaction to its caller.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBSelector.h"
#include "platform/kit/RWDateTime.h"

// The numbers a class gives the shared roles; 0 (success), 1 (name already
// exists) and 2 (changed since it was read) are the same in every class.
class QVConnection;

struct RecordCodes {
    int referenced; // still referenced
    int notFound; // not found
    int badArgument; // the object is not in a state the entry point accepts
    int failure; // a statement, fetch, transaction or the connection failed
    int moreThanOne; // more than one row where one was expected
    int noKeyRow; // the key table has no row
};

// One attribute of a definition as a detail row.
struct DetailEntry {
    int32_t paramNumber = 0; // position in the attribute map (tables with PARAM_NUMBER)
    int32_t paramId = 0; // number on the wire; 0 is not written
    bool isString = true; // STR_VAL ("S ") or INT_VAL ("I ")
    std::string value;
};

class RecordSteps {
public:
    static const int Success = 0;
    static const int NameExists = 1;
    static const int Changed = 2;

    // True when the connection handle holds a body (a default-made DBConnection
    // does; only its connection is not valid).
    static bool isSet(const DBConnection& connection);

    // The transaction frame of an entry point, after its argument checks: opens
    // a DBTransaction (joining one already open on the connection), runs the
    // steps, commits on 0 and rolls back otherwise; with commitWhenNotFound a
    // not-found result commits too. Returns the steps' code, or failure when the
    // connection is lost, the transaction cannot begin or its end fails.
    static int inTransaction(DBConnection& connection, const RecordCodes& codes, const std::function<int()>& steps,
                             bool commitWhenNotFound = false);

    // The frame of create, update and remove: badArgument unless the record's
    // arguments are accepted and the connection handle is set, failure on a
    // connection that is not valid, else the record's steps in order in one
    // transaction, up to the first that does not answer Success.
    template <class Record>
    static int writeSteps(DBConnection& connection, const RecordCodes& codes, bool accepted, Record* record,
                          std::initializer_list<int (Record::*)()> steps)
    {
        if (!accepted || !isSet(connection))
            return codes.badArgument;
        if (!connection.isValid())
            return codes.failure;
        return inTransaction(connection, codes, [record, steps] {
            for (const auto step : steps) {
                const int status = (record->*step)();
                if (status != Success)
                    return status;
            }
            return Success;
        });
    }

    // The frame of load: badArgument without a connection handle, missingKey
    // when the name or id to load by is not set, failure on a connection that
    // is not valid, else the steps in a transaction that commits when the row
    // is not found too.
    static int loadSteps(DBConnection& connection, const RecordCodes& codes, bool keySet, int missingKey,
                         const std::function<int()>& steps);

    // Name check of create: NAME from the table where sameName holds (NAME equal
    // to the object's name, maybe narrowed). Any row: NameExists.
    static int checkName(DBConnection& connection, const RWDBTable& table, const RWDBCriterion& sameName,
                         const RecordCodes& codes);
    static int checkName(DBConnection& connection, const std::string& table, const std::string& name,
                         const RecordCodes& codes);

    // Increments the id column of every row of the key table and reads it back
    // into id (the last row read wins).
    static int newId(DBConnection& connection, const std::string& keyTable, const std::string& idColumn, int32_t& id,
                     const RecordCodes& codes);

    // Runs a select expected to give one row and hands every row read to onRow.
    // Result: failure on a fetch error, else notFound without a row, else
    // moreThanOne with several, else 0.
    static int readOneRow(DBConnection& connection, const RWDBSelector& selector,
                          const std::function<void(const DBSelectorReader&)>& onRow, const RecordCodes& codes);

    // The id and type of the connection named name: 1 found, 0 no such
    // connection, -1 a failed read.
    static int findConnection(DBConnection& connection, const std::string& name, int32_t& id, std::string& type);
    // The same into a definition's side connection, found by its name: its id
    // and type set, or `missing` when there is no such connection.
    static int lookupConnection(DBConnection& connection, QVConnection& side, int missing, const RecordCodes& codes);

    // The id column of the row whose NAME is name.
    static int idByName(DBConnection& connection, const std::string& table, const std::string& idColumn,
                        const std::string& name, int32_t& id, const RecordCodes& codes);

    // Change check of update: the stored MODIFY_DATE of the row named name must
    // hash to token (else Changed); its id becomes id.
    static int checkModifyDate(DBConnection& connection, const std::string& table, const std::string& idColumn,
                               const std::string& name, uint32_t token, int32_t& id, const RecordCodes& codes);
    // The same for the row where `where` holds, on a table of the connection:
    // every row read must hash to token (else Changed); a failed read gives
    // failure, no row notFound (which wins).
    static int checkModifyDate(DBConnection& connection, const RWDBTable& table, const RWDBCriterion& where,
                               uint32_t token, const RecordCodes& codes);

    // Reference check: any row of table whose column equals id gives referenced.
    static int checkReferences(DBConnection& connection, const std::string& table, const std::string& column,
                               int32_t id, const RecordCodes& codes);

    // After an insert, update or delete: failure when the connection has an error.
    static int executed(const DBConnection& connection, const RecordCodes& codes);

    // Insert of a main row: on a repository without date defaults the column
    // list also names CREATE_DATE, MODIFY_DATE and the further date columns
    // given (VALIDATION_DATE of a compare pair), and each gets the database's
    // current date-time; otherwise the column defaults fill them.
    static void addDateColumns(const DBConnection& connection, std::vector<std::string>& columns,
                               const std::vector<std::string>& moreDates = {});
    static void setDateValues(const DBConnection& connection, RWDBInserter& inserter,
                              const std::vector<std::string>& moreDates = {});

    // A stored date-time; NULL gives the null state.
    static RWDateTime readDate(const RWDBValue& value);
    // The text, or NULL when it is empty.
    static RWDBExpr textOrNull(const std::string& text);

    // Longest texts the repository columns take, in characters: names (and
    // other short texts), descriptions, attribute and setting values.
    static const size_t kNameLength = 255;
    static const size_t kDescriptionLength = 2000;
    static const size_t kValueLength = 4000;
    // True when the UTF-8 text has at most maxCharacters characters.
    static bool fits(const std::string& text, size_t maxCharacters);

    // The integer a text spells as atoi reads it: leading white space, an
    // optional sign, the leading digits; 0 when there are none. Values beyond
    // the 32-bit range stop at its ends.
    static int32_t toInt(const std::string& text);
    // The same read as a signed 64-bit value, stopping at the 64-bit ends.
    static int64_t toInt64(const std::string& text);

    // Writes the detail rows of one owner, one insert per entry in order: the
    // owner column, PARAM_NUMBER (when withParamNumber), PARAM_ID, PARAM_SUBID 0,
    // PARAM_TYPE and INT_VAL / STR_VAL by the entry's kind. Entries whose
    // paramId is 0 get no row. Stops at the first failed insert.
    static int insertDetails(DBConnection& connection, const std::string& table, const std::string& ownerColumn,
                             int32_t ownerId, bool withParamNumber, const std::vector<DetailEntry>& entries,
                             const RecordCodes& codes);

    // insertDetails for detail tables whose INT_VAL is 64 bits wide: an integer
    // value is stored as toInt64 reads it, negative values and counts beyond
    // 32 bits included.
    static int insertWideDetails(DBConnection& connection, const std::string& table, const std::string& ownerColumn,
                                 int32_t ownerId, bool withParamNumber, const std::vector<DetailEntry>& entries,
                                 const RecordCodes& codes);

    // Deletes the rows of table whose column equals id.
    static int deleteRows(DBConnection& connection, const std::string& table, const std::string& column, int32_t id,
                          const RecordCodes& codes);
    // Deletes the rows of a table of the connection where `where` holds.
    static int deleteRows(DBConnection& connection, const RWDBTable& table, const RWDBCriterion& where,
                          const RecordCodes& codes);
};
