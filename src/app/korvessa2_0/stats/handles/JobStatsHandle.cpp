/*
 * Constructors that give a job handle a new plain job body or adopt an existing one.
 */
#include "app/korvessa2_0/stats/handles/JobStatsHandle.h"

#include "app/korvessa2_0/stats/handles/JobStatsHandleImp.h"

JobStatsHandle::JobStatsHandle(uint32_t jobRunId, const std::string& name)
    : PairCountStatsHandle(new JobStatsHandleImp(jobRunId, name))
{ }

JobStatsHandle::JobStatsHandle(JobStatsHandleImp* body) : PairCountStatsHandle(body)
{ }
