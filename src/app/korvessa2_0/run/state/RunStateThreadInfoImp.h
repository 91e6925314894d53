#pragma once
// The fields of one thread-listing line; never changed after construction.

#include <string>

#include "app/korvessa2_0/run/RunID.h"
#include "platform/kit/RWBodyBase.h"

class RunStateThreadInfoImp : public RWBodyBase {
public:
    RunStateThreadInfoImp(const RunID& runId, const std::string& name, unsigned threadId)
        : runId_(runId), name_(name), threadId_(threadId)
    { }
    ~RunStateThreadInfoImp() override = default;

    const RunID runId_;
    const std::string name_;
    const unsigned threadId_;
};
