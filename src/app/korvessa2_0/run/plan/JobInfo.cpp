/*
 * Keeps a job run's state in one body shared by every copy of the handle. The names are returned
 * as copies; the statistics, report and job definition are references into the body, changed in
 * place.
 */
#include "app/korvessa2_0/run/plan/JobInfo.h"

#include "platform/kit/RWBodyBase.h"

class JobInfoImp : public RWBodyBase {
public:
    // The name given here goes only to the statistics handle; jobName stays empty until setJobName
    // is called.
    JobInfoImp(uint32_t jobRunId, const std::string& name) : report(std::string()), statsHandle(jobRunId, name) { }

    std::string reportFileName;
    std::string jobName;
    ReportThreaded report;
    RunningJobStatsHandle statsHandle;
    QVJob job;
};

JobInfo::JobInfo(uint32_t jobRunId, const std::string& name) : RWHandleBase(new JobInfoImp(jobRunId, name))
{ }
JobInfo::JobInfo() = default;
JobInfo::~JobInfo() = default;

JobInfoImp& JobInfo::imp() const
{
    return static_cast<JobInfoImp&>(body());
}

std::string JobInfo::getReportFileName() const
{
    return imp().reportFileName;
}
void JobInfo::setReportFileName(const std::string& fileName)
{
    imp().reportFileName = fileName;
}
std::string JobInfo::getJobName() const
{
    return imp().jobName;
}
void JobInfo::setJobName(const std::string& name)
{
    imp().jobName = name;
}
RunningJobStatsHandle& JobInfo::getStatsHandle() const
{
    return imp().statsHandle;
}
// Replaces the handle held in the shared body, so every copy of this JobInfo sees the new
// statistics.
void JobInfo::setStatsHandle(const RunningJobStatsHandle& stats)
{
    imp().statsHandle = stats;
}
Report& JobInfo::getReport() const
{
    return imp().report;
}
QVJob& JobInfo::getJob() const
{
    return imp().job;
}
void JobInfo::setJob(const QVJob& job)
{
    imp().job = job;
}
