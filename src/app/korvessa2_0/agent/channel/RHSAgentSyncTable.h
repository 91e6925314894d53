#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWMutexLock.h"

// The process-wide registry of agent managers, with the repository's boot
// count as its id (so that agents started by this run of the server are told
// apart from older ones). The per-manager companions come with the agent
// connections.
class RHSAgentSyncTable : public ProcessWide<RHSAgentSyncTable> {
    friend class ProcessWide<RHSAgentSyncTable>;

public:
    static RHSAgentSyncTable* instance(int32_t bootCount);

    int32_t getId() const { return id_; }

private:
    explicit RHSAgentSyncTable(int32_t bootCount) : id_(bootCount) {}

    int32_t id_;
    RWMutexLock lock_;
};
