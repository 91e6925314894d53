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

const int32_t kTimeWindow = 0;
const int32_t kLatestRuns = 1;

const char* const kTable = "COMPARE_PAIR_STATS";

// A NULL date reads as unset.
RWDateTime dateOf(const RWDBValue& value)
{
    return value.isNull() ? RWDateTime() : value.asDateTime().toDateTime();
}

void readRow(const DBSelectorReader& r, QVComparePairStats& s)
{
    s.setStartDate(dateOf(r["START_DATE"]));
    s.setStopDate(dateOf(r["STOP_DATE"]));
    s.setNSortSrcTotalRows(r["NSORT_SRC_TOTAL_ROWS"].asUnsigned64());
    s.setNSortTargTotalRows(r["NSORT_TARG_TOTAL_ROWS"].asUnsigned64());
    s.setNSortSrcTotalBytes(r["NSORT_SRC_TOTAL_BYTES"].asUnsigned64());
    s.setNSortTargTotalBytes(r["NSORT_TARG_TOTAL_BYTES"].asUnsigned64());
    // Rates are written with 64 bits and read back with all of them.
    s.setNSortSrcRowsSec(r["NSORT_SRC_ROWS_SEC"].asUnsigned64());
    s.setNSortTargRowsSec(r["NSORT_TARG_ROWS_SEC"].asUnsigned64());
    s.setNSortSrcBytesSec(r["NSORT_SRC_BYTES_SEC"].asUnsigned64());
    s.setNSortTargBytesSec(r["NSORT_TARG_BYTES_SEC"].asUnsigned64());
    s.setInitCmpTotalRows(r["INITCMP_TOTAL_ROWS"].asUnsigned64());
    s.setInitCmpTotalBytes(r["INITCMP_TOTAL_BYTES"].asUnsigned64());
    s.setInitCmpRowsSec(r["INITCMP_ROWS_SEC"].asUnsigned64());
    s.setInitCmpBytesSec(r["INITCMP_BYTES_SEC"].asUnsigned64());
    s.setCoosTotalRows(r["COOS_TOTAL_ROWS"].asUnsigned64());
    s.setCoosTotalBytes(r["COOS_TOTAL_BYTES"].asUnsigned64());
    s.setCoosRowsSec(r["COOS_ROWS_SEC"].asUnsigned64());
    s.setCoosBytesSec(r["COOS_BYTES_SEC"].asUnsigned64());
    s.setNSortSrcStartTime(dateOf(r["NSORT_SRC_START_TIME"]));
    s.setNSortSrcStopTime(dateOf(r["NSORT_SRC_STOP_TIME"]));
    s.setNSortTargStartTime(dateOf(r["NSORT_TARG_START_TIME"]));
    s.setNSortTargStopTime(dateOf(r["NSORT_TARG_STOP_TIME"]));
    s.setInitCmpStartTime(dateOf(r["INITCMP_START_TIME"]));
    s.setInitCmpStopTime(dateOf(r["INITCMP_STOP_TIME"]));
    s.setCoosStartTime(dateOf(r["COOS_START_TIME"]));
    s.setCoosStopTime(dateOf(r["COOS_STOP_TIME"]));
    s.setRunId(r["RUN_ID"].asInt());
    s.setGroupNum(r["GROUP_NUM"].asInt());
    s.setComparePairNum(r["COMPARE_PAIR_NUM"].asInt());
}

} // namespace

QVPerformanceStatsImp::~QVPerformanceStatsImp() = default;

RWDBCriterion QVPerformanceStatsImp::sameComparePair(const RWDBTable& t) const
{
    return t["JOB_ID"] == static_cast<uint32_t>(jobId_) && t["GROUP_ID"] == static_cast<uint32_t>(groupId_) &&
           t["COMPARE_PAIR_ID"] == static_cast<uint32_t>(comparePairId_);
}

RWDBCriterion QVPerformanceStatsImp::latestRuns(const RWDBTable& row)
{
    // Each sub-select reads its own reference to the table.
    RWDBTable candidate = connection_.table(kTable);
    RWDBTable later = connection_.table(kTable);
    RWDBSelector laterRows = connection_.selector();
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
    if (!RecordSteps::isSet(connection_) || jobId_ == 0 || groupId_ == 0 || comparePairId_ == 0)
        return kBadRequest;
    if (!connection_.isValid())
        return kFailure;
    DBTransaction transaction(connection_);
    if (!connection_.isValid() || transaction.beginFailed())
        return kFailure;

    RWDBTable row = connection_.table(kTable);
    RWDBSelector select = connection_.selector();
    for (const char* column : {"START_DATE",
                               "STOP_DATE",
                               "NSORT_SRC_TOTAL_ROWS",
                               "NSORT_TARG_TOTAL_ROWS",
                               "NSORT_SRC_TOTAL_BYTES",
                               "NSORT_TARG_TOTAL_BYTES",
                               "NSORT_SRC_ROWS_SEC",
                               "NSORT_TARG_ROWS_SEC",
                               "NSORT_SRC_BYTES_SEC",
                               "NSORT_TARG_BYTES_SEC",
                               "INITCMP_TOTAL_ROWS",
                               "INITCMP_TOTAL_BYTES",
                               "INITCMP_ROWS_SEC",
                               "INITCMP_BYTES_SEC",
                               "COOS_TOTAL_ROWS",
                               "COOS_TOTAL_BYTES",
                               "COOS_ROWS_SEC",
                               "COOS_BYTES_SEC",
                               "NSORT_SRC_START_TIME",
                               "NSORT_SRC_STOP_TIME",
                               "NSORT_TARG_START_TIME",
                               "NSORT_TARG_STOP_TIME",
                               "INITCMP_START_TIME",
                               "INITCMP_STOP_TIME",
                               "COOS_START_TIME",
                               "COOS_STOP_TIME",
                               "RUN_ID",
                               "GROUP_NUM",
                               "COMPARE_PAIR_NUM"})
        select << row[column];
    if (selectorType_ == kTimeWindow) {
        RWDBCriterion window = sameComparePair(row);
        if (startTime_.isValid())
            window = window && row["START_DATE"] >= RWDBExpr(startTime_);
        if (stopTime_.isValid())
            window = window && row["STOP_DATE"] <= RWDBExpr(stopTime_);
        select.where(window);
    } else if (selectorType_ == kLatestRuns) {
        select.where(latestRuns(row));
    } else {
        select.where(sameComparePair(row) && row["RUN_ID"] == static_cast<uint32_t>(runId_) &&
                     row["GROUP_NUM"] == static_cast<uint32_t>(groupNum_) &&
                     row["COMPARE_PAIR_NUM"] == static_cast<uint32_t>(comparePairNum_));
    }
    select.orderBy(row["START_DATE"]);

    int status = kSuccess;
    {
        DBSelectorReader reader = connection_.reader(select);
        for (;;) {
            const int fetched = connection_.fetch(reader);
            if (fetched < 0)
                status = kFailure;
            if (fetched <= 0)
                break;
            QVComparePairStats record;
            readRow(reader, record);
            stats_.push_back(record);
        }
    }
    if (status == kSuccess) {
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
std::vector<QVComparePairStats>& QVPerformanceStats::getStats()
{
    return imp().stats_;
}
