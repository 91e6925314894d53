#pragma once
// One line of the thread listing: which participant of which compare pair runs
// on which thread (0 when none is recorded). A value; copies share the body.

#include <string>

#include "app/korvessa2_0/run/RunID.h"
#include "platform/kit/RWHandleBase.h"

class RunStateThreadInfoImp;

class RunStateThreadInfo : public RWHandleBase {
public:
    RunStateThreadInfo(const RunID& runId, const std::string& name, unsigned threadId);
    ~RunStateThreadInfo() override = default;

    RunID getRunId() const;
    std::string getName() const;
    unsigned getThreadId() const;

private:
    const RunStateThreadInfoImp& imp() const;
};
