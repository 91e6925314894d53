#pragma once
#include <cstdint>
#include <map>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSync.h"
#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWMutexLock.h"

// The process-wide registry of agent managers, with the repository's boot
// count as its id (so that agents started by this run of the server are told
// apart from older ones): one RHSAgentSync per manager (host and port), made
// on first use and kept for the whole server run.
class RHSAgentSyncTable : public ProcessWide<RHSAgentSyncTable> {
    friend class ProcessWide<RHSAgentSyncTable>;

public:
    static RHSAgentSyncTable* instance(int32_t bootCount);

    // The companion of the manager, entered on first use. Without a
    // process-wide table (a program that never made one) every call gets a
    // companion of its own, numbered 0, that nothing else shares.
    static RHSAgentSync get(const QVMgr& manager);

    int32_t getId() const { return id_; }

private:
    explicit RHSAgentSyncTable(int32_t bootCount) : id_(bootCount) { }
    RHSAgentSync lookup(const QVMgr& manager);

    int32_t id_;
    // Guards syncs_.
    RWMutexLock lock_;
    std::map<QVMgr, RHSAgentSync> syncs_;
};
