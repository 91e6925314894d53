#include "app/korvessa2_0/stats/history/QVGroupRuns.h"

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "app/korvessa2_0/stats/history/QVGroupRunsImp.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"

namespace H = RunHistorySteps;

namespace {

const char* const kTable = "GROUP_RUNS";

} // namespace

QVGroupRunsImp::~QVGroupRunsImp() = default;

bool QVGroupRunsImp::keySet(bool byRunKey) const
{
    return byRunKey ? runId_ != 0 && groupNum_ != 0 : jobId_ != 0 && groupId_ != 0;
}

RWDBCriterion QVGroupRunsImp::keyCriterion(const RWDBTable& t, bool byRunKey) const
{
    if (byRunKey)
        return t["RUN_ID"] == runId_ && t["GROUP_NUM"] == groupNum_;
    return t["JOB_ID"] == jobId_ && t["GROUP_ID"] == groupId_;
}

int QVGroupRunsImp::insert()
{
    if (!keySet(true) || !keySet(false))
        return H::MissingKey;
    return H::inTransaction(connection_, [this]() -> int {
        RWDBInserter insert = connection_.table(kTable).inserter(
            {"RUN_ID", "JOB_ID", "GROUP_ID", "GROUP_NUM", "START_DATE", "STOP_DATE", "NUM_COMPARE_PAIRS",
             "NUM_COMPARE_PAIRS_ERRORS", "NUM_COMPARE_PAIRS_OOS", "NUM_COMPARE_PAIRS_NO_OOS",
             "NUM_COMPARE_PAIRS_CANCELLED", "RPT_FILE_NAME", "STATUS"});

        insert.set("RUN_ID", runId_);
        insert.set("JOB_ID", jobId_);
        insert.set("GROUP_ID", groupId_);
        insert.set("GROUP_NUM", groupNum_);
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
        if (H::isLongName(rptFileName_)) {
            QVGroupRunDetails details(connection_, runId_, groupNum_);
            details.setValue(QVRunDetails::GroupDetailsReportFileName, rptFileName_);
            details.insert();
            if (connection_.hasError())
                return H::Failure;
        }
        return H::Success;
    });
}

void QVGroupRunsImp::readRow(const DBSelectorReader& row)
{
    runId_ = row["RUN_ID"].asUnsigned();
    jobId_ = row["JOB_ID"].asUnsigned();
    groupId_ = row["GROUP_ID"].asUnsigned();
    groupNum_ = row["GROUP_NUM"].asUnsigned();
    startDate_ = RecordSteps::readDate(row["START_DATE"]);
    stopDate_ = RecordSteps::readDate(row["STOP_DATE"]);
    numComparePairs_ = row["NUM_COMPARE_PAIRS"].asInt();
    numComparePairsErrors_ = row["NUM_COMPARE_PAIRS_ERRORS"].asInt();
    numComparePairsOOS_ = row["NUM_COMPARE_PAIRS_OOS"].asInt();
    numComparePairsNoOOS_ = row["NUM_COMPARE_PAIRS_NO_OOS"].asInt();
    numComparePairsCancelled_ = row["NUM_COMPARE_PAIRS_CANCELLED"].asInt();
    if (!row["RPT_FILE_NAME"].isNull())
        rptFileName_ = row["RPT_FILE_NAME"].asString();
    cancelled_ = H::isCancelledStatus(row["STATUS"]);
}

int QVGroupRunsImp::load(bool byRunKey)
{
    if (!keySet(byRunKey))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byRunKey]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBSelector select = connection_.selector();
        select << t["RUN_ID"] << t["JOB_ID"] << t["GROUP_ID"] << t["GROUP_NUM"] << t["START_DATE"] << t["STOP_DATE"]
               << t["NUM_COMPARE_PAIRS"] << t["NUM_COMPARE_PAIRS_ERRORS"] << t["NUM_COMPARE_PAIRS_OOS"]
               << t["NUM_COMPARE_PAIRS_NO_OOS"] << t["NUM_COMPARE_PAIRS_CANCELLED"] << t["RPT_FILE_NAME"]
               << rwdbTrimTrailing(t["STATUS"]).as("STATUS");
        if (byRunKey) {
            select.where(keyCriterion(t, true));
        } else {
            // The latest run is the one that started last, not the highest run id.
            // A table object of its own, so that the sub-select reads the table
            // itself instead of the outer row.
            RWDBTable inner = connection_.table(kTable);
            RWDBSelector latest = connection_.selector();
            latest << rwdbMax(inner["START_DATE"]);
            latest.where(keyCriterion(inner, false));
            select.where(keyCriterion(t, false) && t["START_DATE"] == RWDBExpr(latest));
        }
        const int status = H::readRows(connection_, select, [this](const DBSelectorReader& row) { readRow(row); });
        if (status != H::Success || !rptFileName_.empty())
            return status;
        QVGroupRunDetails details(connection_, runId_, groupNum_);
        rptFileName_ = details.getValue(QVRunDetails::GroupDetailsReportFileName);
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

int QVGroupRunsImp::remove(bool byRunKey)
{
    if (!keySet(byRunKey))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byRunKey]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBDeleter remove = t.deleter();
        remove.where(keyCriterion(t, byRunKey));
        connection_.execute(remove);
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

QVGroupRuns::QVGroupRuns() : RWHandleBase(new QVGroupRunsImp(DBConnection()))
{ }
QVGroupRuns::QVGroupRuns(const DBConnection& connection) : RWHandleBase(new QVGroupRunsImp(connection))
{ }
QVGroupRuns::~QVGroupRuns() = default;

QVGroupRunsImp& QVGroupRuns::imp() const
{
    return static_cast<QVGroupRunsImp&>(body());
}

int QVGroupRuns::insert()
{
    return imp().insert();
}
int QVGroupRuns::load(bool byRunKey)
{
    return imp().load(byRunKey);
}
int QVGroupRuns::remove(bool byRunKey)
{
    return imp().remove(byRunKey);
}

uint32_t QVGroupRuns::getRunId() const
{
    return imp().runId_;
}
void QVGroupRuns::setRunId(uint32_t value)
{
    imp().runId_ = value;
}
uint32_t QVGroupRuns::getJobId() const
{
    return imp().jobId_;
}
void QVGroupRuns::setJobId(uint32_t value)
{
    imp().jobId_ = value;
}
uint32_t QVGroupRuns::getGroupId() const
{
    return imp().groupId_;
}
void QVGroupRuns::setGroupId(uint32_t value)
{
    imp().groupId_ = value;
}
uint32_t QVGroupRuns::getGroupNum() const
{
    return imp().groupNum_;
}
void QVGroupRuns::setGroupNum(uint32_t value)
{
    imp().groupNum_ = value;
}
RWDateTime QVGroupRuns::getStartDate() const
{
    return imp().startDate_;
}
void QVGroupRuns::setStartDate(const RWDateTime& value)
{
    imp().startDate_ = value;
}
RWDateTime QVGroupRuns::getStopDate() const
{
    return imp().stopDate_;
}
void QVGroupRuns::setStopDate(const RWDateTime& value)
{
    imp().stopDate_ = value;
}
int32_t QVGroupRuns::getNumComparePairs() const
{
    return imp().numComparePairs_;
}
void QVGroupRuns::setNumComparePairs(int32_t value)
{
    imp().numComparePairs_ = value;
}
int32_t QVGroupRuns::getNumComparePairsErrors() const
{
    return imp().numComparePairsErrors_;
}
void QVGroupRuns::setNumComparePairsErrors(int32_t value)
{
    imp().numComparePairsErrors_ = value;
}
int32_t QVGroupRuns::getNumComparePairsOOS() const
{
    return imp().numComparePairsOOS_;
}
void QVGroupRuns::setNumComparePairsOOS(int32_t value)
{
    imp().numComparePairsOOS_ = value;
}
int32_t QVGroupRuns::getNumComparePairsNoOOS() const
{
    return imp().numComparePairsNoOOS_;
}
void QVGroupRuns::setNumComparePairsNoOOS(int32_t value)
{
    imp().numComparePairsNoOOS_ = value;
}
int32_t QVGroupRuns::getNumComparePairsCancelled() const
{
    return imp().numComparePairsCancelled_;
}
void QVGroupRuns::setNumComparePairsCancelled(int32_t value)
{
    imp().numComparePairsCancelled_ = value;
}
std::string QVGroupRuns::getRptFileName() const
{
    return imp().rptFileName_;
}
void QVGroupRuns::setRptFileName(std::string value)
{
    imp().rptFileName_ = std::move(value);
}
bool QVGroupRuns::isCancelled() const
{
    return imp().cancelled_;
}
void QVGroupRuns::setCancelled(bool cancelled)
{
    imp().cancelled_ = cancelled;
}
