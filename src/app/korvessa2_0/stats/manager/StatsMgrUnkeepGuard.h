#pragma once
// Drops one keep of a registered job's statistics when the last copy goes:
// run execution's work object owns one (made with 0, filled by
// StatsMgr::addJob), so the run's own keep ends with the run; an all-jobs
// read holds one per job it pinned. A job run id of 0 drops nothing.

#include <cstdint>

#include "platform/kit/RWHandleBase.h"

class StatsMgrUnkeepGuard : public RWHandleBase {
public:
    explicit StatsMgrUnkeepGuard(uint32_t jobRunId = 0);
    StatsMgrUnkeepGuard(const StatsMgrUnkeepGuard& other) = default;
    StatsMgrUnkeepGuard& operator=(const StatsMgrUnkeepGuard& other) = default;
    ~StatsMgrUnkeepGuard() override = default;

    void setJobRunId(uint32_t jobRunId);
    uint32_t getJobRunId() const;
};
