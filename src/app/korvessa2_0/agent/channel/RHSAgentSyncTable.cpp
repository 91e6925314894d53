#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"

RHSAgentSyncTable* RHSAgentSyncTable::instance(int32_t bootCount)
{
    return create(bootCount);
}

RHSAgentSync RHSAgentSyncTable::get(const QVMgr& manager)
{
    RHSAgentSyncTable* table = getInstance();
    if (!table)
        return RHSAgentSync(manager, 0);
    return table->lookup(manager);
}

RHSAgentSync RHSAgentSyncTable::lookup(const QVMgr& manager)
{
    // Made outside the lock; dropped again when the manager is already known.
    RHSAgentSync fresh(manager, id_);
    RWMutexLock::LockGuard guard(lock_);
    return syncs_.emplace(manager, fresh).first->second;
}
