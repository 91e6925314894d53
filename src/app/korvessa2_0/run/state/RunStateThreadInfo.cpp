/*
 * Getters of one thread-listing line; each reads a field of the unchanging body that every copy
 * shares.
 */
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"

#include "app/korvessa2_0/run/state/RunStateThreadInfoImp.h"

RunStateThreadInfo::RunStateThreadInfo(const RunID& runId, const std::string& name, unsigned threadId)
    : RWHandleBase(new RunStateThreadInfoImp(runId, name, threadId))
{ }

// The constructor shown makes a RunStateThreadInfoImp body, and this cast relies on that.
const RunStateThreadInfoImp& RunStateThreadInfo::imp() const
{
    return static_cast<const RunStateThreadInfoImp&>(body());
}

RunID RunStateThreadInfo::getRunId() const
{
    return imp().runId_;
}

std::string RunStateThreadInfo::getName() const
{
    return imp().name_;
}

unsigned RunStateThreadInfo::getThreadId() const
{
    return imp().threadId_;
}
