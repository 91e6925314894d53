#pragma once
#include <atomic>
#include <cstdint>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWTPCValQueue.h"

// Body of RHSAgentSync.
class RHSAgentSyncImp : public RWBodyBase {
public:
    RHSAgentSyncImp(const QVMgr& manager, int32_t tableId) : tableId(tableId), manager(manager), exclusiveAccess(1) { }

    // Guards sessionCounter and staticPort.
    RWMutexLock counterLock;
    int32_t sessionCounter = 0;
    const int32_t tableId;
    const QVMgr manager;
    // Holds the agent that is starting; a second write waits for the read.
    RWTPCValQueue<const void*> exclusiveAccess;
    // The agent in exclusiveAccess: written only by that agent's thread after
    // its write and read by the same thread before it takes the entry out, so
    // the relinquish line always names the holder.
    std::atomic<const void*> holder{nullptr};
    bool staticPort = false;
    // Guards datatypes; held across a fetch by loadDatatypes.
    RWMutexLock datatypesLock;
    QVConnectionDatatypes datatypes;
};
