#pragma once
// The participants of one compare pair and the error and cancellation counts
// that decide every answer.

#include <string>
#include <vector>

#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCriticalSection.h"

class RunStateMgrImp : public RWBodyBase {
public:
    explicit RunStateMgrImp(const RunID& runId) : runId_(runId) { }
    ~RunStateMgrImp() override = default;

    RunState newRunState(const std::string& name);
    int notify(int state);
    std::vector<RunStateThreadInfo> getThreadInfos();

private:
    const RunID runId_;
    // Guards the list and both counts. The counts only grow, so once either is
    // above 0 every later answer is "stop", and each entering line is logged
    // exactly once.
    RWCriticalSection lock_;
    std::vector<RunState> states_;
    int errorCount_ = 0;
    int cancelCount_ = 0;
};
