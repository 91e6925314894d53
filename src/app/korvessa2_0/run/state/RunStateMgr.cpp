/*
 * Forwards each call to the manager body it creates, so every copy of one handle reaches the same
 * participant list and counts.
 */
#include "app/korvessa2_0/run/state/RunStateMgr.h"

#include "app/korvessa2_0/run/state/RunStateMgrImp.h"

RunStateMgr::RunStateMgr(const RunID& runId) : RWHandleBase(new RunStateMgrImp(runId))
{ }

RunStateMgrImp& RunStateMgr::imp() const
{
    return static_cast<RunStateMgrImp&>(body());
}

RunState RunStateMgr::newRunState(const std::string& name)
{
    return imp().newRunState(name);
}

int RunStateMgr::notify(int state)
{
    return imp().notify(state);
}

std::vector<RunStateThreadInfo> RunStateMgr::getThreadInfos()
{
    return imp().getThreadInfos();
}
