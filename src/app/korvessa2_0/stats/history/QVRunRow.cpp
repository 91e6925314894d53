/*
 * Holds the row logic shared by job and group runs. Each subclass body supplies a table name, a
 * keys_ list that tags each key column as run key or definition key, and reportDetails/reportItem
 * for long report names. insert, load and remove use keySet to refuse zero keys and keyCriterion
 * to build their where clause, and each runs its statements inside RunHistorySteps::inTransaction.
 * QVRunRow is the handle that forwards to the body.
 */
#include "app/korvessa2_0/stats/history/QVRunRow.h"

#include <iterator>
#include <utility>

#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/stats/history/QVRunRowImp.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"

namespace H = RunHistorySteps;

namespace {

// The columns after the keys, in the table's order.
const char* const kCounterColumns[] = {"START_DATE",
                                       "STOP_DATE",
                                       "NUM_COMPARE_PAIRS",
                                       "NUM_COMPARE_PAIRS_ERRORS",
                                       "NUM_COMPARE_PAIRS_OOS",
                                       "NUM_COMPARE_PAIRS_NO_OOS",
                                       "NUM_COMPARE_PAIRS_CANCELLED",
                                       "RPT_FILE_NAME",
                                       "STATUS"};

} // namespace

QVRunRowImp::QVRunRowImp(const DBConnection& connection, const char* table) : connection_(connection), table_(table)
{ }

QVRunRowImp::~QVRunRowImp() = default;

// Checks only the keys of the requested kind. For example, a group run with RUN_ID 5 and GROUP_NUM
// 0 fails keySet(true), yet keySet(false) can still pass.
bool QVRunRowImp::keySet(bool byRunKey) const
{
    for (const KeyColumn& key : keys_)
        if (key.inRunKey == byRunKey && *key.field == 0)
            return false;
    return true;
}

RWDBCriterion QVRunRowImp::keyCriterion(const RWDBTable& t, bool byRunKey) const
{
    // Starts empty; the first key of the requested kind becomes the criterion, and later keys are
    // joined with and. For a job run with byRunKey true, the result is just RUN_ID equal to
    // runId_.
    RWDBCriterion criterion;
    for (const KeyColumn& key : keys_) {
        if (key.inRunKey != byRunKey)
            continue;
        const RWDBCriterion equal = t[key.name] == *key.field;
        criterion = criterion.isEmpty() ? equal : criterion && equal;
    }
    return criterion;
}

int QVRunRowImp::insert()
{
    // Insert writes every key column, so both kinds must be non-zero.
    if (!keySet(true) || !keySet(false))
        return H::MissingKey;
    return H::inTransaction(connection_, [this]() -> int {
        std::vector<std::string> columns;
        for (const KeyColumn& key : keys_)
            columns.push_back(key.name);
        // The column list is the keys in keys_ order followed by the counter columns, matching the
        // set calls below.
        columns.insert(columns.end(), std::begin(kCounterColumns), std::end(kCounterColumns));
        RWDBInserter insert = connection_.table(table_).inserter(columns);

        for (const KeyColumn& key : keys_)
            insert.set(key.name, *key.field);
        insert.set("START_DATE", startDate_);
        insert.set("STOP_DATE", stopDate_);
        insert.set("NUM_COMPARE_PAIRS", numComparePairs_);
        insert.set("NUM_COMPARE_PAIRS_ERRORS", numComparePairsErrors_);
        insert.set("NUM_COMPARE_PAIRS_OOS", numComparePairsOOS_);
        insert.set("NUM_COMPARE_PAIRS_NO_OOS", numComparePairsNoOOS_);
        insert.set("NUM_COMPARE_PAIRS_CANCELLED", numComparePairsCancelled_);
        insert.set("RPT_FILE_NAME", H::shortNameOrNull(rptFileName_));
        insert.set("STATUS", H::statusText(cancelled_));
        connection_.execute(insert);
        if (connection_.hasError())
            return H::Failure;
        // The full name goes to the run details inside the same transaction lambda as the row
        // insert. A failure of either answers 1.
        if (H::isLongName(rptFileName_)) {
            QVRunDetails details = reportDetails();
            details.setValue(reportItem(), rptFileName_);
            details.insert();
            // A failure of the details insert is detected through the connection's error state.
            if (connection_.hasError())
                return H::Failure;
        }
        return H::Success;
    });
}

void QVRunRowImp::readRow(const DBSelectorReader& row)
{
    // Key fields are overwritten from the row, so a load by definition key also fills in the run
    // key of the row found.
    for (const KeyColumn& key : keys_)
        *key.field = row[key.name].asUnsigned();
    startDate_ = RecordSteps::readDate(row["START_DATE"]);
    stopDate_ = RecordSteps::readDate(row["STOP_DATE"]);
    numComparePairs_ = row["NUM_COMPARE_PAIRS"].asInt();
    numComparePairsErrors_ = row["NUM_COMPARE_PAIRS_ERRORS"].asInt();
    numComparePairsOOS_ = row["NUM_COMPARE_PAIRS_OOS"].asInt();
    numComparePairsNoOOS_ = row["NUM_COMPARE_PAIRS_NO_OOS"].asInt();
    numComparePairsCancelled_ = row["NUM_COMPARE_PAIRS_CANCELLED"].asInt();
    // A null column leaves rptFileName_ unchanged. If it is still empty afterward, load fetches
    // the name from the run details.
    if (!row["RPT_FILE_NAME"].isNull())
        rptFileName_ = row["RPT_FILE_NAME"].asString();
    cancelled_ = H::isCancelledStatus(row["STATUS"]);
}

int QVRunRowImp::load(bool byRunKey)
{
    if (!keySet(byRunKey))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byRunKey]() -> int {
        RWDBTable t = connection_.table(table_);
        RWDBSelector select = connection_.selector();
        for (const KeyColumn& key : keys_)
            select << t[key.name];
        select << t["START_DATE"] << t["STOP_DATE"] << t["NUM_COMPARE_PAIRS"] << t["NUM_COMPARE_PAIRS_ERRORS"]
               << t["NUM_COMPARE_PAIRS_OOS"] << t["NUM_COMPARE_PAIRS_NO_OOS"] << t["NUM_COMPARE_PAIRS_CANCELLED"]
               << t["RPT_FILE_NAME"] << rwdbTrimTrailing(t["STATUS"]).as("STATUS");
        if (byRunKey) {
            select.where(keyCriterion(t, true));
        } else {
            // The latest run is the one that started last, not the highest run id.
            // A table object of its own, so that the sub-select reads the table
            // itself instead of the outer row.
            RWDBTable inner = connection_.table(table_);
            RWDBSelector latest = connection_.selector();
            latest << rwdbMax(inner["START_DATE"]);
            latest.where(keyCriterion(inner, false));
            // Example: definition rows that started at 10:00 and 11:00 give a maximum of 11:00, so
            // only the 11:00 row matches. Two rows that share the maximum start would both match.
            select.where(keyCriterion(t, false) && t["START_DATE"] == RWDBExpr(latest));
        }
        const int status = H::readRows(connection_, select, [this](const DBSelectorReader& row) { readRow(row); });
        // Returns here on failure or no row, or when a name is already present. That includes a
        // name set on the record before load was called.
        if (status != H::Success || !rptFileName_.empty())
            return status;
        // reportDetails is built from the key fields that were just read, so the lookup targets
        // the loaded run.
        rptFileName_ = reportDetails().getValue(reportItem());
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

// With byRunKey false, every row of the definition key is deleted, for example all runs of one
// job.
int QVRunRowImp::remove(bool byRunKey)
{
    if (!keySet(byRunKey))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byRunKey]() -> int {
        RWDBTable t = connection_.table(table_);
        RWDBDeleter remove = t.deleter();
        remove.where(keyCriterion(t, byRunKey));
        connection_.execute(remove);
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

// Protected, so only subclasses supply the body that the handle forwards to.
QVRunRow::QVRunRow(QVRunRowImp* body) : RWHandleBase(body)
{ }
QVRunRow::~QVRunRow() = default;

QVRunRowImp& QVRunRow::row() const
{
    return static_cast<QVRunRowImp&>(body());
}

int QVRunRow::insert()
{
    return row().insert();
}
int QVRunRow::load(bool byRunKey)
{
    return row().load(byRunKey);
}
int QVRunRow::remove(bool byRunKey)
{
    return row().remove(byRunKey);
}

uint32_t QVRunRow::getRunId() const
{
    return row().runId_;
}
void QVRunRow::setRunId(uint32_t value)
{
    row().runId_ = value;
}
uint32_t QVRunRow::getJobId() const
{
    return row().jobId_;
}
void QVRunRow::setJobId(uint32_t value)
{
    row().jobId_ = value;
}
RWDateTime QVRunRow::getStartDate() const
{
    return row().startDate_;
}
void QVRunRow::setStartDate(const RWDateTime& value)
{
    row().startDate_ = value;
}
RWDateTime QVRunRow::getStopDate() const
{
    return row().stopDate_;
}
void QVRunRow::setStopDate(const RWDateTime& value)
{
    row().stopDate_ = value;
}
int32_t QVRunRow::getNumComparePairs() const
{
    return row().numComparePairs_;
}
void QVRunRow::setNumComparePairs(int32_t value)
{
    row().numComparePairs_ = value;
}
int32_t QVRunRow::getNumComparePairsErrors() const
{
    return row().numComparePairsErrors_;
}
void QVRunRow::setNumComparePairsErrors(int32_t value)
{
    row().numComparePairsErrors_ = value;
}
int32_t QVRunRow::getNumComparePairsOOS() const
{
    return row().numComparePairsOOS_;
}
void QVRunRow::setNumComparePairsOOS(int32_t value)
{
    row().numComparePairsOOS_ = value;
}
int32_t QVRunRow::getNumComparePairsNoOOS() const
{
    return row().numComparePairsNoOOS_;
}
void QVRunRow::setNumComparePairsNoOOS(int32_t value)
{
    row().numComparePairsNoOOS_ = value;
}
int32_t QVRunRow::getNumComparePairsCancelled() const
{
    return row().numComparePairsCancelled_;
}
void QVRunRow::setNumComparePairsCancelled(int32_t value)
{
    row().numComparePairsCancelled_ = value;
}
std::string QVRunRow::getRptFileName() const
{
    return row().rptFileName_;
}
// Taken by value and moved into the body, so a caller passing a temporary avoids a second copy.
void QVRunRow::setRptFileName(std::string value)
{
    row().rptFileName_ = std::move(value);
}
bool QVRunRow::isCancelled() const
{
    return row().cancelled_;
}
void QVRunRow::setCancelled(bool cancelled)
{
    row().cancelled_ = cancelled;
}
