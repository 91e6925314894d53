/*
 * Defines the run job's body and its handle. The body keeps the job name and an atomic running
 * mark, and each handle call forwards to it. The body-pointer constructor lets the factory hand
 * out further handles on a body it has registered. The thread listing is always empty, and dump
 * writes a single separator line.
 */
#include "app/korvessa2_0/run/RunJob.h"

#include <utility>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/RunJobImp.h"

RunJobImp::RunJobImp(std::string jobName) : jobName_(std::move(jobName))
{ }

RunJobImp::~RunJobImp() = default;

std::list<RunStateThreadInfo> RunJobImp::getThreadInfos(const RunID&) const
{
    // No plan yet, so no work item matches any run id.
    return {};
}

void RunJobImp::dump()
{
    Logger::log(logger, Logger::Info, 0, "\t======================================");
}

RunJob::RunJob(const std::string& jobName) : HandleObj(new RunJobImp(jobName))
{ }
// Used by the factory's registry to wrap a stored body pointer in a handle that shares that body.
RunJob::RunJob(RunJobImp* body) : HandleObj(body)
{ }
RunJob::RunJob(const RunJob& other) = default;
RunJob& RunJob::operator=(const RunJob& other) = default;
RunJob::~RunJob() = default;

RunJobImp& RunJob::imp() const
{
    return static_cast<RunJobImp&>(body());
}

std::string RunJob::getJobName() const
{
    return imp().getJobName();
}
bool RunJob::isRunning() const
{
    return imp().isRunning();
}
void RunJob::setRunning()
{
    imp().setRunning();
}
std::list<RunStateThreadInfo> RunJob::getThreads(const RunID& id) const
{
    return imp().getThreadInfos(id);
}
void RunJob::dump()
{
    imp().dump();
}
