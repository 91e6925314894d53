#pragma once
// The run-time record of a job run: its report file, its name, its job
// report and its live statistics, and the job definition the run was made
// from. Shared by the plan and every group and compare-pair record of the
// run; copies share one body.
//
// The report is a ReportThreaded and the statistics handle a locking running
// handle, so runner threads may use both at once; the names are written only
// while the run files are created, before any runner thread exists.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"
#include "app/korvessa2_0/stats/handles/RunningJobStatsHandle.h"
#include "platform/kit/RWHandleBase.h"

class JobInfoImp;

class JobInfo : public RWHandleBase {
public:
    // Statistics for (jobRunId, name), an empty report name and a report
    // without a file name.
    JobInfo(uint32_t jobRunId, const std::string& name);
    // An empty handle (no body): must not be asked for anything.
    JobInfo();
    ~JobInfo() override;

    std::string getReportFileName() const;
    void setReportFileName(const std::string& fileName);
    std::string getJobName() const;
    void setJobName(const std::string& name);
    RunningJobStatsHandle& getStatsHandle() const;
    void setStatsHandle(const RunningJobStatsHandle& stats);
    Report& getReport() const;

    // The run's job definition (empty until the plan sets it).
    QVJob& getJob() const;
    void setJob(const QVJob& job);

private:
    JobInfoImp& imp() const;
};
