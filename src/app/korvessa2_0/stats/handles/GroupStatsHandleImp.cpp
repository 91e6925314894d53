/*
 * Copies a group body into a new plain body with the same identity and name.
 */
#include "app/korvessa2_0/stats/handles/GroupStatsHandleImp.h"

GroupStatsHandleImp* GroupStatsHandleImp::snapshot() const
{
    GroupStatsHandleImp* copy = new GroupStatsHandleImp(runId().getRunId(), runId().getGroupNum(), name());
    copyInto(*copy);
    return copy;
}
