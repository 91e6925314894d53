/*
 * Binds the shared run-row logic to JOB_RUNS. RUN_ID selects one run and JOB_ID selects a job's
 * rows. Long report names are routed to job run details.
 */
#include "app/korvessa2_0/stats/history/QVJobRuns.h"

#include "app/korvessa2_0/stats/history/QVJobRunsImp.h"

QVJobRunsImp::QVJobRunsImp(const DBConnection& connection) : QVRunRowImp(connection, "JOB_RUNS")
{
    keys_ = {{"RUN_ID", &runId_, true}, {"JOB_ID", &jobId_, false}};
}

QVJobRunsImp::~QVJobRunsImp() = default;

QVRunDetails QVJobRunsImp::reportDetails() const
{
    // The details record is keyed by the run id, with the job id as its second key.
    QVJobRunDetails details(connection_);
    details.setRunId(runId_);
    details.setSecondKey(jobId_);
    return details;
}

QVRunDetails::QVRunDetailsItem QVJobRunsImp::reportItem() const
{
    return QVRunDetails::JobDetailsReportFileName;
}

QVJobRuns::QVJobRuns() : QVRunRow(new QVJobRunsImp(DBConnection()))
{ }
QVJobRuns::QVJobRuns(const DBConnection& connection) : QVRunRow(new QVJobRunsImp(connection))
{ }
QVJobRuns::~QVJobRuns() = default;
