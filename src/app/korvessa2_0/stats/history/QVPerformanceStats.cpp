/*
 * Builds and runs the COMPARE_PAIR_STATS query for QVPerformanceStats. The handle's setters fill
 * the body's fields. select() then checks the ids, opens a DBTransaction, selects the figure
 * columns and run key, and picks the where clause by selectorType_. It appends each fetched row to
 * stats_ before committing. sameComparePair and latestRuns build the criteria that the selection
 * uses.
 */
#include "app/korvessa2_0/stats/history/QVPerformanceStats.h"

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/stats/history/QVPerformanceStatsImp.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBSelector.h"

namespace {

const int kSuccess = 0;
const int kFailure = 1;
const int kBadRequest = 2;

// Values of selectorType_. Any other value selects a single run item by its full key.
const int32_t kTimeWindow = 0;
const int32_t kLatestRuns = 1;

const char* const kTable = "COMPARE_PAIR_STATS";

// A selected row: the figures, then the run key.
void readRow(const DBSelectorReader& r, QVComparePairStats& s)
{
    s.readFigures(r);
    s.setRunId(r["RUN_ID"].asInt());
    s.setGroupNum(r["GROUP_NUM"].asInt());
    s.setComparePairNum(r["COMPARE_PAIR_NUM"].asInt());
}

} // namespace

QVPerformanceStatsImp::~QVPerformanceStatsImp() = default;

RWDBCriterion QVPerformanceStatsImp::sameComparePair(const RWDBTable& t) const
{
    // The signed fields are cast to unsigned for comparison with the id columns.
    return t["JOB_ID"] == static_cast<uint32_t>(jobId_) && t["GROUP_ID"] == static_cast<uint32_t>(groupId_) &&
           t["COMPARE_PAIR_ID"] == static_cast<uint32_t>(comparePairId_);
}

RWDBCriterion QVPerformanceStatsImp::latestRuns(const RWDBTable& row)
{
    // Each sub-select reads its own reference to the table.
    RWDBTable candidate = connection_.table(kTable);
    RWDBTable later = connection_.table(kTable);
    RWDBSelector laterRows = connection_.selector();
    // Counts the rows of the same compare pair that started after the candidate. A candidate is
    // kept while fewer than count_ rows started later. Example: with count_ 2 and starts 10, 20,
    // 20, 30, the later-counts are 3, 1, 1, 0, so 30 and both 20s are kept. A count_ of 0 keeps
    // nothing.
    laterRows << rwdbCount();
    laterRows.where(later["START_DATE"] > candidate["START_DATE"] && later["JOB_ID"] == candidate["JOB_ID"] &&
                    later["GROUP_ID"] == candidate["GROUP_ID"] &&
                    later["COMPARE_PAIR_ID"] == candidate["COMPARE_PAIR_ID"]);
    RWDBSelector kept = connection_.selector();
    kept << candidate["RUN_ID"];
    kept.where(RWDBExpr(laterRows) < RWDBExpr(count_) && sameComparePair(candidate));
    return row["RUN_ID"].in(kept) && row["COMPARE_PAIR_ID"] == static_cast<uint32_t>(comparePairId_);
}

int QVPerformanceStatsImp::select()
{
    // The ids are checked before any repository work, so a zero id answers 2 and no statement
    // runs.
    if (!RecordSteps::isSet(connection_) || jobId_ == 0 || groupId_ == 0 || comparePairId_ == 0)
        return kBadRequest;
    if (!connection_.isValid())
        return kFailure;
    DBTransaction transaction(connection_);
    // Validity is checked again after the transaction is opened, because beginning it can fail.
    if (!connection_.isValid() || transaction.beginFailed())
        return kFailure;

    RWDBTable row = connection_.table(kTable);
    RWDBSelector select = connection_.selector();
    // The figure columns come first, followed by the three key columns that readRow reads by name.
    for (const std::string& column : QVComparePairStats::figureColumns())
        select << row[column];
    select << row["RUN_ID"] << row["GROUP_NUM"] << row["COMPARE_PAIR_NUM"];
    if (selectorType_ == kTimeWindow) {
        RWDBCriterion window = sameComparePair(row);
        // The bounds default to null, and a null (invalid) time adds no condition.
        if (startTime_.isValid())
            window = window && row["START_DATE"] >= RWDBExpr(startTime_);
        if (stopTime_.isValid())
            window = window && row["STOP_DATE"] <= RWDBExpr(stopTime_);
        select.where(window);
    } else if (selectorType_ == kLatestRuns) {
        select.where(latestRuns(row));
    } else {
        // Every key must match, so at most one run item's row is returned.
        select.where(sameComparePair(row) && row["RUN_ID"] == static_cast<uint32_t>(runId_) &&
                     row["GROUP_NUM"] == static_cast<uint32_t>(groupNum_) &&
                     row["COMPARE_PAIR_NUM"] == static_cast<uint32_t>(comparePairNum_));
    }
    // Sorted by START_DATE, so stats_ gains rows oldest start first.
    select.orderBy(row["START_DATE"]);

    int status = kSuccess;
    {
        // The reader lives in its own block, so it is destroyed before the commit or rollback
        // below.
        DBSelectorReader reader = connection_.reader(select);
        for (;;) {
            // A negative fetch marks failure and stops; zero ends the rows; a positive value means
            // a row is ready.
            const int fetched = connection_.fetch(reader);
            if (fetched < 0)
                status = kFailure;
            if (fetched <= 0)
                break;
            // Rows already appended stay in stats_ even if a later fetch fails and the transaction
            // rolls back.
            QVComparePairStats record;
            readRow(reader, record);
            stats_.push_back(record);
        }
    }
    if (status == kSuccess) {
        // Commit happens only on success. A failed commit or a lost connection turns the status
        // into failure, which the next step rolls back.
        const RWDBStatus committed = transaction.commit();
        if (!connection_.isValid() || !committed.isValid())
            status = kFailure;
    }
    if (status == kFailure)
        transaction.rollback();
    return status;
}

QVPerformanceStats::QVPerformanceStats() : RWHandleBase(new QVPerformanceStatsImp(DBConnection()))
{ }
QVPerformanceStats::QVPerformanceStats(const DBConnection& connection)
    : RWHandleBase(new QVPerformanceStatsImp(connection))
{ }

QVPerformanceStatsImp& QVPerformanceStats::imp() const
{
    return static_cast<QVPerformanceStatsImp&>(body());
}

void QVPerformanceStats::setJobId(int32_t value)
{
    imp().jobId_ = value;
}
void QVPerformanceStats::setGroupId(int32_t value)
{
    imp().groupId_ = value;
}
void QVPerformanceStats::setComparePairId(int32_t value)
{
    imp().comparePairId_ = value;
}
void QVPerformanceStats::setSelectorType(int32_t value)
{
    imp().selectorType_ = value;
}
void QVPerformanceStats::setCount(int32_t value)
{
    imp().count_ = value;
}
void QVPerformanceStats::setStartTime(const RWDateTime& value)
{
    imp().startTime_ = value;
}
void QVPerformanceStats::setStopTime(const RWDateTime& value)
{
    imp().stopTime_ = value;
}
void QVPerformanceStats::setRunId(int32_t value)
{
    imp().runId_ = value;
}
void QVPerformanceStats::setGroupNum(int32_t value)
{
    imp().groupNum_ = value;
}
void QVPerformanceStats::setComparePairNum(int32_t value)
{
    imp().comparePairNum_ = value;
}

int QVPerformanceStats::select()
{
    return imp().select();
}
// A reference to the body's list. select() appends without clearing, so repeated calls accumulate
// rows.
std::vector<QVComparePairStats>& QVPerformanceStats::getStats()
{
    return imp().stats_;
}
