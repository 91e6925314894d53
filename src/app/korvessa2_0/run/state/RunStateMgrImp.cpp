/*
 * Keeps the participants and the error and cancellation counts of one compare pair under one lock.
 * notify turns the counts into the answer every participant gets, and getThreadInfos reads the
 * list.
 */
#include "app/korvessa2_0/run/state/RunStateMgrImp.h"

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/state/RunStateImp.h"

RunState RunStateMgrImp::newRunState(const std::string& name)
{
    // The state is built before the lock is taken; only the append to the list is guarded.
    RunState state(new RunStateImp(name, this));
    RWCriticalSection::LockGuard guard(lock_);
    states_.push_back(state);
    return state;
}

int RunStateMgrImp::notify(int state)
{
    RWCriticalSection::LockGuard guard(lock_);
    if (state == RunState::state_error) {
        // Example: the first error logs the line and takes errorCount_ from 0 to 1; a second error
        // only raises the count.
        if (errorCount_ == 0)
            Logger::log(logger, Logger::Info, 0,
                        "RunStateMgr::notify(%s): Entering error state. Remaining threads will be told to stop.",
                        runId_.asString().c_str());
        ++errorCount_;
    } else if (state == RunState::state_cancelled) {
        if (cancelCount_ == 0)
            Logger::log(logger, Logger::Info, 0,
                        "RunStateMgr::notify(%s): Entering cancelled state. Remaining threads will be told to stop.",
                        runId_.asString().c_str());
        ++cancelCount_;
    }
    // Any reported state, including one that is neither error nor cancelled, gets stop once either
    // count is above 0.
    return errorCount_ > 0 || cancelCount_ > 0 ? RunState::answerStop : RunState::answerGoOn;
}

std::vector<RunStateThreadInfo> RunStateMgrImp::getThreadInfos()
{
    std::vector<RunStateThreadInfo> infos;
    RWCriticalSection::LockGuard guard(lock_);
    for (const RunState& state : states_) {
        // Participants with no recorded thread are left out of the listing.
        if (state.hasThread())
            infos.emplace_back(runId_, state.getName(), state.getThreadId());
    }
    return infos;
}
