/*
 * Stores one compare pair's per-phase figures as a row of COMPARE_PAIR_STATS. The
 * QVComparePairStats handle forwards each call to a shared QVComparePairStatsImp body, which holds
 * the fields and builds each statement on its DBConnection. A row is addressed by one of two id
 * triples: the run key (RUN_ID, GROUP_NUM, COMPARE_PAIR_NUM) or the definition key (JOB_ID,
 * GROUP_ID, COMPARE_PAIR_ID). Every operation checks its triple before any statement, then does
 * its work inside H::inTransaction. figureColumns and readFigures are also public on the handle,
 * so any selector that includes figureColumns() can fill a record through readFigures.
 */
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"

#include <string>
#include <vector>

#include "app/korvessa2_0/stats/history/QVComparePairStatsImp.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"

namespace H = RunHistorySteps;

namespace {

// Every statement in this file works on this one table.
const char* const kTable = "COMPARE_PAIR_STATS";

// The columns in the order the insert writes them.
const std::vector<std::string> kColumns = {"RUN_ID",
                                           "GROUP_NUM",
                                           "COMPARE_PAIR_NUM",
                                           "JOB_ID",
                                           "GROUP_ID",
                                           "COMPARE_PAIR_ID",
                                           "START_DATE",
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
                                           "COOS_STOP_TIME"};

// The six run and definition ids come first, the figures after them.
const size_t kFirstFigureColumn = 6;
// Drops the six ids and keeps 26 columns: START_DATE at index 0 through COOS_STOP_TIME at 25 (32
// minus 6). It is built from kColumns during static initialization, which within one file runs in
// definition order, so it must stay below kColumns. A figure column added to kColumns also joins
// load's select, but insert and readFigures name each column themselves, so each needs its own
// line for it.
const std::vector<std::string> kFigureColumns(kColumns.begin() + kFirstFigureColumn, kColumns.end());

} // namespace

QVComparePairStatsImp::~QVComparePairStatsImp() = default;

// True only when all three ids of the chosen triple are nonzero, 0 being the value the fields
// start with. The ids are signed, so a negative id counts as set. Example: runId_ 5, groupNum_ 0
// and comparePairNum_ 3 give false for the run key, so the operation returns H::MissingKey and
// runs no statement.
bool QVComparePairStatsImp::keySet(bool byDefinition) const
{
    return byDefinition ? jobId_ != 0 && groupId_ != 0 && comparePairId_ != 0
                        : runId_ != 0 && groupNum_ != 0 && comparePairNum_ != 0;
}

// Always matches on all three ids of the chosen triple, never on part of one. The definition key
// holds no run id, so it can match the rows of many runs of the same definition; the run key also
// fixes the run.
RWDBCriterion QVComparePairStatsImp::keyCriterion(const RWDBTable& t, bool byDefinition) const
{
    if (byDefinition)
        return t["JOB_ID"] == jobId_ && t["GROUP_ID"] == groupId_ && t["COMPARE_PAIR_ID"] == comparePairId_;
    return t["RUN_ID"] == runId_ && t["GROUP_NUM"] == groupNum_ && t["COMPARE_PAIR_NUM"] == comparePairNum_;
}

// The row carries all six ids, so both triples must be set; otherwise the result is H::MissingKey
// and no statement runs. Every figure is written as the record holds it.
int QVComparePairStatsImp::insert()
{
    if (!keySet(false) || !keySet(true))
        return H::MissingKey;
    return H::inTransaction(connection_, [this]() -> int {
        // The inserter is built from kColumns, so every column named by a set call below has to be
        // in that list.
        RWDBInserter insert = connection_.table(kTable).inserter(kColumns);
        // The casts pass the signed id fields as unsigned 32-bit values; a field holding -1 is
        // written as 4294967295.
        insert.set("RUN_ID", static_cast<uint32_t>(runId_));
        insert.set("GROUP_NUM", static_cast<uint32_t>(groupNum_));
        insert.set("COMPARE_PAIR_NUM", static_cast<uint32_t>(comparePairNum_));
        insert.set("JOB_ID", static_cast<uint32_t>(jobId_));
        insert.set("GROUP_ID", static_cast<uint32_t>(groupId_));
        insert.set("COMPARE_PAIR_ID", static_cast<uint32_t>(comparePairId_));
        insert.set("START_DATE", startDate_);
        insert.set("STOP_DATE", stopDate_);
        insert.set("NSORT_SRC_TOTAL_ROWS", nSortSrcTotalRows_);
        insert.set("NSORT_TARG_TOTAL_ROWS", nSortTargTotalRows_);
        insert.set("NSORT_SRC_TOTAL_BYTES", nSortSrcTotalBytes_);
        insert.set("NSORT_TARG_TOTAL_BYTES", nSortTargTotalBytes_);
        insert.set("NSORT_SRC_ROWS_SEC", nSortSrcRowsSec_);
        insert.set("NSORT_TARG_ROWS_SEC", nSortTargRowsSec_);
        insert.set("NSORT_SRC_BYTES_SEC", nSortSrcBytesSec_);
        insert.set("NSORT_TARG_BYTES_SEC", nSortTargBytesSec_);
        insert.set("INITCMP_TOTAL_ROWS", initCmpTotalRows_);
        insert.set("INITCMP_TOTAL_BYTES", initCmpTotalBytes_);
        insert.set("INITCMP_ROWS_SEC", initCmpRowsSec_);
        insert.set("INITCMP_BYTES_SEC", initCmpBytesSec_);
        insert.set("COOS_TOTAL_ROWS", coosTotalRows_);
        insert.set("COOS_TOTAL_BYTES", coosTotalBytes_);
        insert.set("COOS_ROWS_SEC", coosRowsSec_);
        insert.set("COOS_BYTES_SEC", coosBytesSec_);
        insert.set("NSORT_SRC_START_TIME", nSortSrcStartTime_);
        insert.set("NSORT_SRC_STOP_TIME", nSortSrcStopTime_);
        insert.set("NSORT_TARG_START_TIME", nSortTargStartTime_);
        insert.set("NSORT_TARG_STOP_TIME", nSortTargStopTime_);
        insert.set("INITCMP_START_TIME", initCmpStartTime_);
        insert.set("INITCMP_STOP_TIME", initCmpStopTime_);
        insert.set("COOS_START_TIME", coosStartTime_);
        insert.set("COOS_STOP_TIME", coosStopTime_);
        connection_.execute(insert);
        // The result comes from the connection's error state after execute, not from a value that
        // execute returns.
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

// Fills every figure field from row by column name, so row must come from a select that includes
// all of figureColumns(). The six ids are never touched here. Counts and rates always overwrite
// their fields, while each date-time goes through the date helper.
void QVComparePairStatsImp::readFigures(const DBSelectorReader& row)
{
    // A NULL date-time leaves the field as it was.
    const auto date = [&row](const char* column, RWDateTime& field) {
        // Checked before asDateTime is called, so a NULL column is never converted.
        if (!row[column].isNull())
            field = row[column].asDateTime().toDateTime();
    };
    date("START_DATE", startDate_);
    date("STOP_DATE", stopDate_);
    // Rates are read back with all 64 bits they were written with.
    nSortSrcTotalRows_ = row["NSORT_SRC_TOTAL_ROWS"].asUnsigned64();
    nSortTargTotalRows_ = row["NSORT_TARG_TOTAL_ROWS"].asUnsigned64();
    nSortSrcTotalBytes_ = row["NSORT_SRC_TOTAL_BYTES"].asUnsigned64();
    nSortTargTotalBytes_ = row["NSORT_TARG_TOTAL_BYTES"].asUnsigned64();
    nSortSrcRowsSec_ = row["NSORT_SRC_ROWS_SEC"].asUnsigned64();
    nSortTargRowsSec_ = row["NSORT_TARG_ROWS_SEC"].asUnsigned64();
    nSortSrcBytesSec_ = row["NSORT_SRC_BYTES_SEC"].asUnsigned64();
    nSortTargBytesSec_ = row["NSORT_TARG_BYTES_SEC"].asUnsigned64();
    initCmpTotalRows_ = row["INITCMP_TOTAL_ROWS"].asUnsigned64();
    initCmpTotalBytes_ = row["INITCMP_TOTAL_BYTES"].asUnsigned64();
    initCmpRowsSec_ = row["INITCMP_ROWS_SEC"].asUnsigned64();
    initCmpBytesSec_ = row["INITCMP_BYTES_SEC"].asUnsigned64();
    coosTotalRows_ = row["COOS_TOTAL_ROWS"].asUnsigned64();
    coosTotalBytes_ = row["COOS_TOTAL_BYTES"].asUnsigned64();
    coosRowsSec_ = row["COOS_ROWS_SEC"].asUnsigned64();
    coosBytesSec_ = row["COOS_BYTES_SEC"].asUnsigned64();
    date("NSORT_SRC_START_TIME", nSortSrcStartTime_);
    date("NSORT_SRC_STOP_TIME", nSortSrcStopTime_);
    date("NSORT_TARG_START_TIME", nSortTargStartTime_);
    date("NSORT_TARG_STOP_TIME", nSortTargStopTime_);
    date("INITCMP_START_TIME", initCmpStartTime_);
    date("INITCMP_STOP_TIME", initCmpStopTime_);
    date("COOS_START_TIME", coosStartTime_);
    date("COOS_STOP_TIME", coosStopTime_);
}

// Selects the 26 figure columns and the three ids of the other key, restricted to rows that match
// the chosen key, and copies each matched row into the record. With byDefinition several runs can
// match, and each later row overwrites the fields set by earlier ones. Example: a run key of 7/1/2
// also selects JOB_ID, GROUP_ID and COMPARE_PAIR_ID, so after the load the record holds both keys
// and can be removed or reloaded by definition.
int QVComparePairStatsImp::load(bool byDefinition)
{
    if (!keySet(byDefinition))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byDefinition]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBSelector select = connection_.selector();
        // readFigures reads its columns by name, so every column it reads must be in this list.
        for (const std::string& column : QVComparePairStats::figureColumns())
            select << t[column];
        // The ids of the other key come from the row.
        if (byDefinition)
            select << t["RUN_ID"] << t["GROUP_NUM"] << t["COMPARE_PAIR_NUM"];
        else
            select << t["JOB_ID"] << t["GROUP_ID"] << t["COMPARE_PAIR_ID"];
        select.where(keyCriterion(t, byDefinition));
        // Runs once for each matched row: first the other key's ids, then the figures. The ids of
        // the chosen key are left alone, because the where clause already made them equal to the
        // row's.
        const int status = H::readRows(connection_, select, [this, byDefinition](const DBSelectorReader& row) {
            if (byDefinition) {
                runId_ = row["RUN_ID"].asInt();
                groupNum_ = row["GROUP_NUM"].asInt();
                comparePairNum_ = row["COMPARE_PAIR_NUM"].asInt();
            } else {
                jobId_ = row["JOB_ID"].asInt();
                groupId_ = row["GROUP_ID"].asInt();
                comparePairId_ = row["COMPARE_PAIR_ID"].asInt();
            }
            readFigures(row);
        });
        // No row is no failure: the record stays as it was.
        return status == H::NotFound ? H::Success : status;
    });
}

// Deletes every row that matches the chosen key; by definition, that is the stats rows of all runs
// of the definition at once. Deleting no row is not told apart from deleting some: both give
// H::Success unless the connection reports an error.
int QVComparePairStatsImp::remove(bool byDefinition)
{
    if (!keySet(byDefinition))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byDefinition]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBDeleter remove = t.deleter();
        remove.where(keyCriterion(t, byDefinition));
        connection_.execute(remove);
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

// The default DBConnection leaves the record unconnected. The key check still comes first, so an
// unset key gives 2 before the connection can give 1.
QVComparePairStats::QVComparePairStats() : RWHandleBase(new QVComparePairStatsImp(DBConnection()))
{ }
QVComparePairStats::QVComparePairStats(const DBConnection& connection)
    : RWHandleBase(new QVComparePairStatsImp(connection))
{ }
QVComparePairStats::~QVComparePairStats() = default;

// The cast holds because both constructors install a QVComparePairStatsImp as the body. Although
// imp() is const, it returns a mutable body, and that is how the const getters and every setter
// reach the shared fields.
QVComparePairStatsImp& QVComparePairStats::imp() const
{
    return static_cast<QVComparePairStatsImp&>(body());
}

int QVComparePairStats::insert()
{
    return imp().insert();
}
int QVComparePairStats::load(bool byDefinition)
{
    return imp().load(byDefinition);
}
// Static because the list depends on no record; the returned reference refers to a namespace-scope
// object with static storage.
const std::vector<std::string>& QVComparePairStats::figureColumns()
{
    return kFigureColumns;
}
// Works on the shared body, so every copy sharing it sees the figures that were read.
void QVComparePairStats::readFigures(const DBSelectorReader& row)
{
    imp().readFigures(row);
}
int QVComparePairStats::remove(bool byDefinition)
{
    return imp().remove(byDefinition);
}

// Each accessor reads or writes the body's field directly, so a change made through one handle
// shows in every copy sharing that body. Setting an id to 0 unsets its key, and the next operation
// that needs that key returns H::MissingKey without running a statement.
int32_t QVComparePairStats::getRunId() const
{
    return imp().runId_;
}
void QVComparePairStats::setRunId(int32_t value)
{
    imp().runId_ = value;
}
int32_t QVComparePairStats::getGroupNum() const
{
    return imp().groupNum_;
}
void QVComparePairStats::setGroupNum(int32_t value)
{
    imp().groupNum_ = value;
}
int32_t QVComparePairStats::getComparePairNum() const
{
    return imp().comparePairNum_;
}
void QVComparePairStats::setComparePairNum(int32_t value)
{
    imp().comparePairNum_ = value;
}
int32_t QVComparePairStats::getJobId() const
{
    return imp().jobId_;
}
void QVComparePairStats::setJobId(int32_t value)
{
    imp().jobId_ = value;
}
int32_t QVComparePairStats::getGroupId() const
{
    return imp().groupId_;
}
void QVComparePairStats::setGroupId(int32_t value)
{
    imp().groupId_ = value;
}
int32_t QVComparePairStats::getComparePairId() const
{
    return imp().comparePairId_;
}
void QVComparePairStats::setComparePairId(int32_t value)
{
    imp().comparePairId_ = value;
}
RWDateTime QVComparePairStats::getStartDate() const
{
    return imp().startDate_;
}
void QVComparePairStats::setStartDate(const RWDateTime& value)
{
    imp().startDate_ = value;
}
RWDateTime QVComparePairStats::getStopDate() const
{
    return imp().stopDate_;
}
void QVComparePairStats::setStopDate(const RWDateTime& value)
{
    imp().stopDate_ = value;
}
// No figure setter checks its value; whatever is set is what insert writes.
uint64_t QVComparePairStats::getNSortSrcTotalRows() const
{
    return imp().nSortSrcTotalRows_;
}
void QVComparePairStats::setNSortSrcTotalRows(uint64_t value)
{
    imp().nSortSrcTotalRows_ = value;
}
uint64_t QVComparePairStats::getNSortTargTotalRows() const
{
    return imp().nSortTargTotalRows_;
}
void QVComparePairStats::setNSortTargTotalRows(uint64_t value)
{
    imp().nSortTargTotalRows_ = value;
}
uint64_t QVComparePairStats::getNSortSrcTotalBytes() const
{
    return imp().nSortSrcTotalBytes_;
}
void QVComparePairStats::setNSortSrcTotalBytes(uint64_t value)
{
    imp().nSortSrcTotalBytes_ = value;
}
uint64_t QVComparePairStats::getNSortTargTotalBytes() const
{
    return imp().nSortTargTotalBytes_;
}
void QVComparePairStats::setNSortTargTotalBytes(uint64_t value)
{
    imp().nSortTargTotalBytes_ = value;
}
uint64_t QVComparePairStats::getNSortSrcRowsSec() const
{
    return imp().nSortSrcRowsSec_;
}
void QVComparePairStats::setNSortSrcRowsSec(uint64_t value)
{
    imp().nSortSrcRowsSec_ = value;
}
uint64_t QVComparePairStats::getNSortTargRowsSec() const
{
    return imp().nSortTargRowsSec_;
}
void QVComparePairStats::setNSortTargRowsSec(uint64_t value)
{
    imp().nSortTargRowsSec_ = value;
}
uint64_t QVComparePairStats::getNSortSrcBytesSec() const
{
    return imp().nSortSrcBytesSec_;
}
void QVComparePairStats::setNSortSrcBytesSec(uint64_t value)
{
    imp().nSortSrcBytesSec_ = value;
}
uint64_t QVComparePairStats::getNSortTargBytesSec() const
{
    return imp().nSortTargBytesSec_;
}
void QVComparePairStats::setNSortTargBytesSec(uint64_t value)
{
    imp().nSortTargBytesSec_ = value;
}
uint64_t QVComparePairStats::getInitCmpTotalRows() const
{
    return imp().initCmpTotalRows_;
}
void QVComparePairStats::setInitCmpTotalRows(uint64_t value)
{
    imp().initCmpTotalRows_ = value;
}
uint64_t QVComparePairStats::getInitCmpTotalBytes() const
{
    return imp().initCmpTotalBytes_;
}
void QVComparePairStats::setInitCmpTotalBytes(uint64_t value)
{
    imp().initCmpTotalBytes_ = value;
}
uint64_t QVComparePairStats::getInitCmpRowsSec() const
{
    return imp().initCmpRowsSec_;
}
void QVComparePairStats::setInitCmpRowsSec(uint64_t value)
{
    imp().initCmpRowsSec_ = value;
}
uint64_t QVComparePairStats::getInitCmpBytesSec() const
{
    return imp().initCmpBytesSec_;
}
void QVComparePairStats::setInitCmpBytesSec(uint64_t value)
{
    imp().initCmpBytesSec_ = value;
}
uint64_t QVComparePairStats::getCoosTotalRows() const
{
    return imp().coosTotalRows_;
}
void QVComparePairStats::setCoosTotalRows(uint64_t value)
{
    imp().coosTotalRows_ = value;
}
uint64_t QVComparePairStats::getCoosTotalBytes() const
{
    return imp().coosTotalBytes_;
}
void QVComparePairStats::setCoosTotalBytes(uint64_t value)
{
    imp().coosTotalBytes_ = value;
}
uint64_t QVComparePairStats::getCoosRowsSec() const
{
    return imp().coosRowsSec_;
}
void QVComparePairStats::setCoosRowsSec(uint64_t value)
{
    imp().coosRowsSec_ = value;
}
uint64_t QVComparePairStats::getCoosBytesSec() const
{
    return imp().coosBytesSec_;
}
void QVComparePairStats::setCoosBytesSec(uint64_t value)
{
    imp().coosBytesSec_ = value;
}
// A date-time set here stays in place when a later load or readFigures meets NULL in its column,
// so a reused record can keep an earlier run's time beside newly read counts.
RWDateTime QVComparePairStats::getNSortSrcStartTime() const
{
    return imp().nSortSrcStartTime_;
}
void QVComparePairStats::setNSortSrcStartTime(const RWDateTime& value)
{
    imp().nSortSrcStartTime_ = value;
}
RWDateTime QVComparePairStats::getNSortSrcStopTime() const
{
    return imp().nSortSrcStopTime_;
}
void QVComparePairStats::setNSortSrcStopTime(const RWDateTime& value)
{
    imp().nSortSrcStopTime_ = value;
}
RWDateTime QVComparePairStats::getNSortTargStartTime() const
{
    return imp().nSortTargStartTime_;
}
void QVComparePairStats::setNSortTargStartTime(const RWDateTime& value)
{
    imp().nSortTargStartTime_ = value;
}
RWDateTime QVComparePairStats::getNSortTargStopTime() const
{
    return imp().nSortTargStopTime_;
}
void QVComparePairStats::setNSortTargStopTime(const RWDateTime& value)
{
    imp().nSortTargStopTime_ = value;
}
RWDateTime QVComparePairStats::getInitCmpStartTime() const
{
    return imp().initCmpStartTime_;
}
void QVComparePairStats::setInitCmpStartTime(const RWDateTime& value)
{
    imp().initCmpStartTime_ = value;
}
RWDateTime QVComparePairStats::getInitCmpStopTime() const
{
    return imp().initCmpStopTime_;
}
void QVComparePairStats::setInitCmpStopTime(const RWDateTime& value)
{
    imp().initCmpStopTime_ = value;
}
RWDateTime QVComparePairStats::getCoosStartTime() const
{
    return imp().coosStartTime_;
}
void QVComparePairStats::setCoosStartTime(const RWDateTime& value)
{
    imp().coosStartTime_ = value;
}
RWDateTime QVComparePairStats::getCoosStopTime() const
{
    return imp().coosStopTime_;
}
void QVComparePairStats::setCoosStopTime(const RWDateTime& value)
{
    imp().coosStopTime_ = value;
}
