/*
 * Stores the run details of one job, group or compare pair as rows keyed by the run item's keys
 * and an item's wire id, with one row per piece of a text. Values are first staged in
 * pendingInserts_ or pendingUpdates_ through setValue or setUpdateValue. insert and update then
 * write them, and getValue reads an item back by joining its pieces in PARAM_SUBID order. The
 * three subclasses supply the key columns, the key values and the row criterion, and each one's
 * keyColumns and setKeys must name the same columns.
 */
#include "app/korvessa2_0/defs/rundetails/QVRunDetailsImp.h"

#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"
#include "platform/db/RWDBUpdater.h"

namespace {

const char* const kStringType = "S ";
const char* const kIntegerType = "I ";

} // namespace

QVRunDetailsImp::QVRunDetailsImp(const DBConnection& connection, const std::string& table, int kind, uint32_t runId,
                                 uint32_t secondKey)
    : connection_(connection), table_(connection_.table(table)), kind_(kind), runId_(runId), secondKey_(secondKey)
{ }

QVRunDetailsImp::~QVRunDetailsImp() = default;

void QVRunDetailsImp::setValue(QVRunDetails::QVRunDetailsItem item, const std::string& text)
{
    // An item outside this body's kind is dropped without notice, so a job body ignores group and
    // compare-pair items. Setting the same item again replaces its staged text.
    if (QVRunDetails::isItemOfKind(kind_, item))
        pendingInserts_[item] = text;
}

void QVRunDetailsImp::setUpdateValue(QVRunDetails::QVRunDetailsItem item, const std::string& text)
{
    if (QVRunDetails::isItemOfKind(kind_, item))
        pendingUpdates_[item] = text;
}

std::vector<std::string> QVRunDetailsImp::pieces(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    do {
        size_t end = start;
        // Counts characters, not bytes: each pass takes one lead byte and every continuation byte
        // after it (top bits 10, so byte & 0xC0 == 0x80). For 300 ASCII characters the pieces are
        // 256 and 44 bytes long, while 256 two-byte characters make one piece of 512 bytes.
        for (size_t characters = 0; end < text.size() && characters < kPieceLength; ++characters) {
            ++end; // the lead byte, then its continuation bytes
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
        }
        result.push_back(text.substr(start, end - start));
        start = end;
    } while (start < text.size());
    return result;
}

int QVRunDetailsImp::insertValues(bool stopAtFailure)
{
    // The inserter's column list must match the columns that setKeys and the loop below set on
    // each row.
    std::vector<std::string> columns = keyColumns();
    for (const char* c : {"PARAM_ID", "PARAM_SUBID", "PARAM_TYPE", "INT_VAL", "STR_VAL"})
        columns.push_back(c);
    RWDBInserter insert = table_.inserter(columns);
    int status = 0;
    // Because pendingInserts_ is a std::map, items are written in ascending item order. An item
    // whose fromItem is 0 has no wire id and is skipped.
    for (const auto& [item, text] : pendingInserts_) {
        const int32_t wireId = QVRunDetails::fromItem(item);
        if (wireId == 0)
            continue;
        const bool isString = QVRunDetails::isStringItem(item);
        // An integer item takes one row with an empty piece, and its number goes into INT_VAL.
        const std::vector<std::string> rows = isString ? pieces(text) : std::vector<std::string>{""};
        for (size_t subId = 0; subId < rows.size(); ++subId) {
            setKeys(insert);
            insert.set("PARAM_ID", wireId);
            // PARAM_SUBID is the piece index, which getValue orders by to rebuild the text.
            insert.set("PARAM_SUBID", static_cast<int32_t>(subId));
            insert.set("PARAM_TYPE", isString ? kStringType : kIntegerType);
            // Integers keep their sign and 64 bits: a CPU of -1 reads back as -1.
            insert.set("INT_VAL", isString ? int64_t{0} : RecordSteps::toInt64(text));
            insert.set("STR_VAL", RecordSteps::textOrNull(rows[subId]));
            connection_.execute(insert);
            // Clearing after each execute means every value of the next row is set anew.
            insert.clear();
            if (connection_.hasError()) {
                // The status stays 1 even if later items succeed.
                status = 1;
                if (stopAtFailure)
                    return status;
                break; // the rest of this item; the next item is still tried
            }
        }
    }
    return status;
}

int QVRunDetailsImp::insert()
{
    return insertValues(false);
}

bool QVRunDetailsImp::deleteItem(int32_t wireId)
{
    RWDBDeleter remove = table_.deleter();
    remove.where(rowCriterion(table_, wireId));
    connection_.execute(remove);
    return !connection_.hasError();
}

int QVRunDetailsImp::storedRows(int32_t wireId)
{
    RWDBSelector select = connection_.selector();
    select << table_["PARAM_SUBID"];
    select.where(rowCriterion(table_, wireId));
    DBSelectorReader reader = connection_.reader(select);
    int rows = 0;
    for (;;) {
        const int r = connection_.fetch(reader);
        if (r < 0)
            return -1;
        if (r == 0)
            return rows;
        ++rows;
    }
}

// Job and group items are changed in place: one statement per item. A text
// that is or was longer than one piece would get the whole new text in every
// stored piece, so such an item's pieces are replaced instead.
int QVRunDetailsImp::update()
{
    for (const auto& [item, text] : pendingUpdates_) {
        const int32_t wireId = QVRunDetails::fromItem(item);
        if (wireId == 0)
            continue;
        const bool isString = QVRunDetails::isStringItem(item);
        if (isString) {
            const int rows = storedRows(wireId);
            if (rows < 0)
                return 1;
            // Example: one stored row and a 300-character text give two pieces, so that row is
            // deleted and pieces 0 and 1 are inserted. A text that still fits the one stored row
            // takes the single UPDATE below.
            if (rows > 1 || (rows == 1 && pieces(text).size() > 1)) {
                if (!deleteItem(wireId))
                    return 1;
                // The swap stages only this item for insertValues and puts the caller's pending
                // inserts back afterwards, including when that insert failed.
                Values pending;
                pending.swap(pendingInserts_);
                pendingInserts_[item] = text;
                const int status = insertValues(true);
                pendingInserts_.swap(pending);
                if (status != 0)
                    return status;
                continue;
            }
        }
        RWDBUpdater change = table_.updater();
        // An integer item writes RWDBExpr() to STR_VAL and its number to INT_VAL; a string item
        // writes 0 to INT_VAL.
        change.set("STR_VAL", isString ? RecordSteps::textOrNull(text) : RWDBExpr());
        change.set("INT_VAL", isString ? int64_t{0} : RecordSteps::toInt64(text));
        change.where(rowCriterion(table_, wireId));
        connection_.execute(change);
        // The first failed statement ends the update with 1, and the items after it are not
        // written.
        if (connection_.hasError())
            return 1;
    }
    return 0;
}

std::string QVRunDetailsImp::getValue(QVRunDetails::QVRunDetailsItem item)
{
    const int32_t wireId = QVRunDetails::fromItem(item);
    RWDBSelector select = connection_.selector();
    select << table_["PARAM_SUBID"] << table_["PARAM_TYPE"] << table_["STR_VAL"];
    // The criterion keeps only this item's rows. Null pieces add nothing, so an item with no rows
    // returns an empty text.
    select.where(rowCriterion(table_, wireId));
    select.orderBy(table_["PARAM_SUBID"]);
    DBSelectorReader reader = connection_.reader(select);
    std::string text;
    // A failed read ends the text; the connection keeps the failure.
    while (connection_.fetch(reader) > 0) {
        const RWDBValue& piece = reader["STR_VAL"];
        if (!piece.isNull())
            text += piece.asString();
    }
    return text;
}

// Job run details.

QVJobRunDetailsImp::QVJobRunDetailsImp(const DBConnection& connection)
    : QVRunDetailsImp(connection, "JOB_RUN_DETAILS", QVRunDetails::JobKind)
{ }

RWDBCriterion QVJobRunDetailsImp::rowCriterion(const RWDBTable& table, int32_t wireId) const
{
    // Matches every piece of one item of this job. A job body starts with runId_ and secondKey_ at
    // 0, and they are set later through setRunId and setSecondKey.
    return table["RUN_ID"] == runId_ && table["JOB_ID"] == secondKey_ && table["PARAM_ID"] == wireId;
}

void QVJobRunDetailsImp::setKeys(RWDBInserter& inserter) const
{
    inserter.set("RUN_ID", runId_);
    inserter.set("JOB_ID", secondKey_);
}

std::vector<std::string> QVJobRunDetailsImp::keyColumns() const
{
    return {"RUN_ID", "JOB_ID"};
}

// Group run details.

QVGroupRunDetailsImp::QVGroupRunDetailsImp(const DBConnection& connection, uint32_t runId, uint32_t groupNum)
    : QVRunDetailsImp(connection, "GROUP_RUN_DETAILS", QVRunDetails::GroupKind, runId, groupNum)
{ }

int QVGroupRunDetailsImp::insert()
{
    return insertValues(true);
}

RWDBCriterion QVGroupRunDetailsImp::rowCriterion(const RWDBTable& table, int32_t wireId) const
{
    return table["RUN_ID"] == runId_ && table["GROUP_NUM"] == secondKey_ && table["PARAM_ID"] == wireId;
}

void QVGroupRunDetailsImp::setKeys(RWDBInserter& inserter) const
{
    inserter.set("RUN_ID", runId_);
    inserter.set("GROUP_NUM", secondKey_);
    // GROUP_ID is always written as 0, and rowCriterion does not filter on it.
    inserter.set("GROUP_ID", 0);
}

std::vector<std::string> QVGroupRunDetailsImp::keyColumns() const
{
    return {"RUN_ID", "GROUP_NUM", "GROUP_ID"};
}

// Compare-pair run details.

QVComparePairRunDetailsImp::QVComparePairRunDetailsImp(const DBConnection& connection, uint32_t runId,
                                                       uint32_t groupNum, uint32_t comparePairNum)
    : QVRunDetailsImp(connection, "COMPARE_PAIR_RUN_DETAILS", QVRunDetails::ComparePairKind, runId, groupNum),
      comparePairNum_(comparePairNum)
{ }

int QVComparePairRunDetailsImp::insert()
{
    return insertValues(true);
}

// A text is replaced whole: its pieces are deleted and the new text, unless
// empty, joins the pending inserts, which are written once every statement
// has succeeded.
int QVComparePairRunDetailsImp::update()
{
    for (const auto& [item, text] : pendingUpdates_) {
        const int32_t wireId = QVRunDetails::fromItem(item);
        if (wireId == 0)
            continue;
        if (QVRunDetails::isStringItem(item)) {
            // The new text is staged through setValue, so it is filtered by kind. An empty text
            // leaves the item with no rows once the delete has run.
            if (!text.empty())
                setValue(item, text);
            if (!deleteItem(wireId))
                return 1;
        } else {
            RWDBUpdater change = table_.updater();
            // Integer items are changed in place, with only INT_VAL set.
            change.set("INT_VAL", RecordSteps::toInt64(text));
            change.where(rowCriterion(table_, wireId));
            connection_.execute(change);
            if (connection_.hasError())
                return 1;
        }
    }
    // Writes every staged insert, including values given to setValue before update, and stops at
    // the first failed row.
    return insert();
}

RWDBCriterion QVComparePairRunDetailsImp::rowCriterion(const RWDBTable& table, int32_t wireId) const
{
    return table["RUN_ID"] == runId_ && table["GROUP_NUM"] == secondKey_ &&
           table["COMPARE_PAIR_NUM"] == comparePairNum_ && table["PARAM_ID"] == wireId;
}

void QVComparePairRunDetailsImp::setKeys(RWDBInserter& inserter) const
{
    inserter.set("RUN_ID", runId_);
    inserter.set("GROUP_NUM", secondKey_);
    inserter.set("COMPARE_PAIR_NUM", comparePairNum_);
    // COMPARE_PAIR_ID is always written as 0, and rowCriterion matches COMPARE_PAIR_NUM but not
    // this column.
    inserter.set("COMPARE_PAIR_ID", 0);
}

std::vector<std::string> QVComparePairRunDetailsImp::keyColumns() const
{
    return {"RUN_ID", "GROUP_NUM", "COMPARE_PAIR_NUM", "COMPARE_PAIR_ID"};
}
