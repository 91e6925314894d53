/*
 * Implements the per-manager companion on one shared body. acquire and release pass the single
 * slot of a one-entry value queue between starting agents, logging each hand-over. makeSessionName
 * and the static-port flag share counterLock. The datatype catalogue is filled once under
 * datatypesLock: loadDatatypes fills it through an agent already talking to the manager.
 * getDatatypes with an empty cache drops its lock and fetches through a metadata session whose
 * logon reaches loadDatatypes.
 */
#include "app/korvessa2_0/agent/channel/RHSAgentSync.h"

#include <cinttypes>
#include <cstdio>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncImp.h"
#include "app/korvessa2_0/agent/meta/MetaSessionDatatypes.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"

RHSAgentSync::RHSAgentSync(const QVMgr& manager, int32_t tableId) : RWHandleBase(new RHSAgentSyncImp(manager, tableId))
{ }

RHSAgentSync::RHSAgentSync(const RHSAgentSync& other) = default;
RHSAgentSync& RHSAgentSync::operator=(const RHSAgentSync& other) = default;
RHSAgentSync::~RHSAgentSync() = default;

RHSAgentSyncImp& RHSAgentSync::imp() const
{
    return static_cast<RHSAgentSyncImp&>(body());
}

int32_t RHSAgentSync::getTableId() const
{
    return imp().tableId;
}
QVMgr RHSAgentSync::getManager() const
{
    return imp().manager;
}

void RHSAgentSync::acquire(const void* agent)
{
    RHSAgentSyncImp& sync = imp();
    // The queue was built with room for one entry, so this write waits while another agent's entry
    // is in it; holder is stored only after getting in, so the log names the agent that really
    // holds the manager.
    sync.exclusiveAccess.write(agent);
    sync.holder.store(agent);
    Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") acquired exclusive access to MGR (%s:%d)",
                reinterpret_cast<uintptr_t>(agent), sync.manager.getHost().c_str(), int(sync.manager.getPort()));
}

void RHSAgentSync::release()
{
    RHSAgentSyncImp& sync = imp();
    // Logged before the entry goes, so that the next holder's acquire line
    // cannot come first.
    Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") relinquished exclusive access to MGR (%s:%d)",
                reinterpret_cast<uintptr_t>(sync.holder.load()), sync.manager.getHost().c_str(),
                int(sync.manager.getPort()));
    // holder is cleared before the entry is taken out: done the other way round, the next agent's
    // store could be overwritten by this null.
    sync.holder.store(nullptr);
    const void* taken = nullptr;
    // tryRead empties the slot without waiting, which lets the next blocked write through.
    sync.exclusiveAccess.tryRead(taken);
}

std::string RHSAgentSync::makeSessionName()
{
    RHSAgentSyncImp& sync = imp();
    int32_t n;
    {
        RWMutexLock::LockGuard guard(sync.counterLock);
        // Post-increment under the lock gives each caller a distinct number, starting at 0 for
        // each manager body.
        n = sync.sessionCounter++;
    }
    HostInfo* host = HostInfo::instance();
    char numbers[64];
    // For example listen port 4100, table id 7 and n 12 give "_004100_00000007_00000012", appended
    // to the host name.
    std::snprintf(numbers, sizeof numbers, "_%06d_%08d_%08d", host->getPort(), int(sync.tableId), int(n));
    return host->getHostName() + numbers;
}

bool RHSAgentSync::isStaticPort() const
{
    RHSAgentSyncImp& sync = imp();
    RWMutexLock::LockGuard guard(sync.counterLock);
    return sync.staticPort;
}

void RHSAgentSync::setStaticPort(bool staticPort)
{
    RHSAgentSyncImp& sync = imp();
    RWMutexLock::LockGuard guard(sync.counterLock);
    sync.staticPort = staticPort;
}

bool RHSAgentSync::loadDatatypes(RHSAgent& agent)
{
    RHSAgentSyncImp& sync = imp();
    RWMutexLock::LockGuard guard(sync.datatypesLock);
    // A filled catalogue is never fetched again; because the lock is held across getTypeInfo, a
    // concurrent caller waits here and then returns at this check.
    if (!sync.datatypes.isEmpty())
        return true;
    // getTypeInfo's result is not used: a failed fetch leaves the catalogue empty, the call still
    // answers true, and a later call tries again.
    agent.getTypeInfo(sync.datatypes);
    if (!sync.datatypes.isEmpty()) {
        Logger::log(logger, Logger::Info, 0, "Datatype mappings for %s:%d", sync.manager.getHost().c_str(),
                    int(sync.manager.getPort()));
        ServerConfig* config = ServerConfig::getInstance();
        if (config && config->isTraceOn(ServerConfig::TRACE_DATATYPE_MAPPINGS))
            sync.datatypes.dump();
    }
    return true;
}

bool RHSAgentSync::takeDatatypes(MetaResult& reply, QVConnectionDatatypes& datatypes)
{
    if (!datatypes.isEmpty())
        return true;
    // Assigns only a catalogue read whole: a reader never sees half of one.
    return reply.getConnectionDatatypes(datatypes);
}

QVConnectionDatatypes RHSAgentSync::getDatatypes(const QVConnection* connection)
{
    RHSAgentSyncImp& sync = imp();
    {
        RWMutexLock::LockGuard guard(sync.datatypesLock);
        if (!sync.datatypes.isEmpty() || !connection)
            return sync.datatypes;
    }
    // The logon below takes the datatypes lock itself (loadDatatypes).
    fetchDatatypesThroughMetaSession(sync.manager, *connection);
    // Read again under the lock, since the fetch may have filled the cache; if it failed, the
    // empty catalogue is returned.
    RWMutexLock::LockGuard guard(sync.datatypesLock);
    return sync.datatypes;
}
