/*
 * Parses the run item text and finds the running job by its job number alone. It then asks that
 * job for the threads of the compare pair and logs each thread's stack through the stack-trace
 * hook. Every failure ends with at most one log line.
 */
#include "app/korvessa2_0/service/admin/ListThreadsOfJob.h"

#include <cstring>
#include <list>

#include "app/korvessa2_0/core/crash/StackTrace.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"

void listThreadsOfJob(const char* runIdText)
{
    RunID runId(runIdText, strlen(runIdText));
    // An item with any part equal to 0 returns without a log line.
    if (runId.getRunId() == 0 || runId.getGroupNum() == 0 || runId.getComparePairNum() == 0)
        return;
    RunJobFactory* factory = RunJobFactory::getInstance();
    // The job is looked up with group and pair set to 0. Without a factory, a job with an empty
    // name is used, and the isRunning check below decides.
    RunJob job = factory ? factory->findRunningJob(RunID(runId.getRunId(), 0, 0)) : RunJob(std::string());
    if (!job.isRunning()) {
        Logger::log(logger, Logger::Error, 0, "Job (%s) is not running.", runId.asString().c_str());
        return;
    }
    std::list<RunStateThreadInfo> threads = job.getThreads(runId);
    if (threads.empty()) {
        Logger::log(logger, Logger::Error, 0, "Job (%s) does not have any active threads.", runId.asString().c_str());
        return;
    }
    for (const RunStateThreadInfo& thread : threads) {
        const std::string name = thread.getName();
        // An empty name is passed as null.
        threadStackTraceHook(name.empty() ? nullptr : name.c_str(), thread.getThreadId());
    }
}
