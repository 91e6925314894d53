#pragma once
// The run-state manager of one compare pair (one per work item): registers the
// participants, answers their state reports, and lists the threads they run
// on. The first state_error or state_cancelled reported by any participant
// makes every later answer, to every participant, "stop" (2); managers of
// different compare pairs share nothing. Copies share one manager, which must
// outlive the use of the states it registered.

#include <string>
#include <vector>

#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"
#include "platform/kit/RWHandleBase.h"

class RunStateMgrImp;

class RunStateMgr : public RWHandleBase {
public:
    explicit RunStateMgr(const RunID& runId);
    ~RunStateMgr() override = default;

    // A new participant in state_initial, appended to the list.
    RunState newRunState(const std::string& name);
    // Counts an error or cancellation and answers 1 (go on) or 2 (stop); only
    // RunState::setState calls it.
    int notify(int state);
    // One entry per participant whose thread is known, in registration order.
    std::vector<RunStateThreadInfo> getThreadInfos();

private:
    RunStateMgrImp& imp() const;
};
