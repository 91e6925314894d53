/*
 * Copies a job body into a new plain body with the same identity.
 */
#include "app/korvessa2_0/stats/handles/JobStatsHandleImp.h"

JobStatsHandleImp* JobStatsHandleImp::snapshot() const
{
    JobStatsHandleImp* copy = new JobStatsHandleImp(runId().getRunId(), name());
    copyInto(*copy);
    return copy;
}
