#include "app/korvessa2_0/service/admin/ListThreadsOfJob.h"

#include <cstring>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/RunID.h"

void listThreadsOfJob(const char* runIdText)
{
    RunID runId(runIdText, strlen(runIdText));
    if (runId.getRunId() == 0 || runId.getGroupNum() == 0 || runId.getComparePairNum() == 0)
        return;
    // The registry of running jobs comes with the run machinery; until a job
    // can run, every run id names a job that is not running.
    Logger::log(logger, Logger::Error, 0, "Job (%s) is not running.", runId.asString().c_str());
}
