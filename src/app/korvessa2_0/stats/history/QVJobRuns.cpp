#include "app/korvessa2_0/stats/history/QVJobRuns.h"

#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/repository/RecordSteps.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "app/korvessa2_0/stats/history/QVJobRunsImp.h"
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBFunctions.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBSelector.h"

namespace H = RunHistorySteps;

namespace {

const char* const kTable = "JOB_RUNS";

} // namespace

QVJobRunsImp::~QVJobRunsImp() = default;

bool QVJobRunsImp::keySet(bool byRunKey) const
{
    return byRunKey ? runId_ != 0 : jobId_ != 0;
}

RWDBCriterion QVJobRunsImp::keyCriterion(const RWDBTable& t, bool byRunKey) const
{
    if (byRunKey)
        return t["RUN_ID"] == runId_;
    return t["JOB_ID"] == jobId_;
}

int QVJobRunsImp::insert()
{
    if (!keySet(true) || !keySet(false))
        return H::MissingKey;
    return H::inTransaction(connection_, [this]() -> int {
        RWDBInserter insert = connection_.table(kTable).inserter(
            {"RUN_ID", "JOB_ID", "START_DATE", "STOP_DATE", "NUM_COMPARE_PAIRS", "NUM_COMPARE_PAIRS_ERRORS",
             "NUM_COMPARE_PAIRS_OOS", "NUM_COMPARE_PAIRS_NO_OOS", "NUM_COMPARE_PAIRS_CANCELLED", "RPT_FILE_NAME",
             "STATUS"});

        insert.set("RUN_ID", runId_);
        insert.set("JOB_ID", jobId_);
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
            QVJobRunDetails details(connection_);
            details.setRunId(runId_);
            details.setSecondKey(jobId_);
            details.setValue(QVRunDetails::JobDetailsReportFileName, rptFileName_);
            details.insert();
            if (connection_.hasError())
                return H::Failure;
        }
        return H::Success;
    });
}

void QVJobRunsImp::readRow(const DBSelectorReader& row)
{
    runId_ = row["RUN_ID"].asUnsigned();
    jobId_ = row["JOB_ID"].asUnsigned();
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

int QVJobRunsImp::load(bool byRunKey)
{
    if (!keySet(byRunKey))
        return H::MissingKey;
    return H::inTransaction(connection_, [this, byRunKey]() -> int {
        RWDBTable t = connection_.table(kTable);
        RWDBSelector select = connection_.selector();
        select << t["RUN_ID"] << t["JOB_ID"] << t["START_DATE"] << t["STOP_DATE"] << t["NUM_COMPARE_PAIRS"]
               << t["NUM_COMPARE_PAIRS_ERRORS"] << t["NUM_COMPARE_PAIRS_OOS"] << t["NUM_COMPARE_PAIRS_NO_OOS"]
               << t["NUM_COMPARE_PAIRS_CANCELLED"] << t["RPT_FILE_NAME"] << rwdbTrimTrailing(t["STATUS"]).as("STATUS");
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
        QVJobRunDetails details(connection_);
        details.setRunId(runId_);
        details.setSecondKey(jobId_);
        rptFileName_ = details.getValue(QVRunDetails::JobDetailsReportFileName);
        return connection_.hasError() ? H::Failure : H::Success;
    });
}

int QVJobRunsImp::remove(bool byRunKey)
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

QVJobRuns::QVJobRuns() : RWHandleBase(new QVJobRunsImp(DBConnection()))
{ }
QVJobRuns::QVJobRuns(const DBConnection& connection) : RWHandleBase(new QVJobRunsImp(connection))
{ }
QVJobRuns::~QVJobRuns() = default;

QVJobRunsImp& QVJobRuns::imp() const
{
    return static_cast<QVJobRunsImp&>(body());
}

int QVJobRuns::insert()
{
    return imp().insert();
}
int QVJobRuns::load(bool byRunKey)
{
    return imp().load(byRunKey);
}
int QVJobRuns::remove(bool byRunKey)
{
    return imp().remove(byRunKey);
}

uint32_t QVJobRuns::getRunId() const
{
    return imp().runId_;
}
void QVJobRuns::setRunId(uint32_t value)
{
    imp().runId_ = value;
}
uint32_t QVJobRuns::getJobId() const
{
    return imp().jobId_;
}
void QVJobRuns::setJobId(uint32_t value)
{
    imp().jobId_ = value;
}
RWDateTime QVJobRuns::getStartDate() const
{
    return imp().startDate_;
}
void QVJobRuns::setStartDate(const RWDateTime& value)
{
    imp().startDate_ = value;
}
RWDateTime QVJobRuns::getStopDate() const
{
    return imp().stopDate_;
}
void QVJobRuns::setStopDate(const RWDateTime& value)
{
    imp().stopDate_ = value;
}
int32_t QVJobRuns::getNumComparePairs() const
{
    return imp().numComparePairs_;
}
void QVJobRuns::setNumComparePairs(int32_t value)
{
    imp().numComparePairs_ = value;
}
int32_t QVJobRuns::getNumComparePairsErrors() const
{
    return imp().numComparePairsErrors_;
}
void QVJobRuns::setNumComparePairsErrors(int32_t value)
{
    imp().numComparePairsErrors_ = value;
}
int32_t QVJobRuns::getNumComparePairsOOS() const
{
    return imp().numComparePairsOOS_;
}
void QVJobRuns::setNumComparePairsOOS(int32_t value)
{
    imp().numComparePairsOOS_ = value;
}
int32_t QVJobRuns::getNumComparePairsNoOOS() const
{
    return imp().numComparePairsNoOOS_;
}
void QVJobRuns::setNumComparePairsNoOOS(int32_t value)
{
    imp().numComparePairsNoOOS_ = value;
}
int32_t QVJobRuns::getNumComparePairsCancelled() const
{
    return imp().numComparePairsCancelled_;
}
void QVJobRuns::setNumComparePairsCancelled(int32_t value)
{
    imp().numComparePairsCancelled_ = value;
}
std::string QVJobRuns::getRptFileName() const
{
    return imp().rptFileName_;
}
void QVJobRuns::setRptFileName(std::string value)
{
    imp().rptFileName_ = std::move(value);
}
bool QVJobRuns::isCancelled() const
{
    return imp().cancelled_;
}
void QVJobRuns::setCancelled(bool cancelled)
{
    imp().cancelled_ = cancelled;
}
