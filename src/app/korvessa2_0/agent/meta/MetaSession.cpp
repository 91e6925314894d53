#include "app/korvessa2_0/agent/meta/MetaSession.h"

#include <cinttypes>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadConnHandle.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

const int32_t kTableSlots = 100;

bool traceSessions()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_SESSIONS);
}

}  // namespace

MetaSessionImp::MetaSessionImp() : connections_(kTableSlots, "meta session conn handles") {}

void MetaSessionImp::dump()
{
    HandleObjImp::dump();
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tConn handles");
    connections_.dumpAll();
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tList handles");
}

MetaSession::MetaSession() : HandleObj(new MetaSessionImp()) {}

void MetaSession::dump() { body().dump(); }

// --- agent connections

uint64_t MetaSession::newConnection(const QVMgr& manager)
{
    RHSAgent* agent = new RHSAgent(RHSAgent::KindMeta, manager);
    try {
        return imp().connections().insert(agent);
    } catch (const HandleMgrNoMoreHandles&) {
        delete agent;
        throw;
    }
}

void MetaSession::removeConnection(uint64_t handle) { imp().connections().remove(handle); }

bool MetaSession::isConnection(uint64_t handle) const
{
    return dynamic_cast<RHSAgent*>(imp().connections().lookup(handle)) != nullptr;
}

RHSAgent& MetaSession::_getAgent(uint64_t handle) const
{
    RHSAgent* agent = dynamic_cast<RHSAgent*>(imp().connections().lookup(handle));
    if (!agent) {
        if (traceSessions())
            Logger::log(logger, Logger::Info, 0, "MetaSession()::_getAgent(0x0x%016" PRIx64 ") bad handle", handle);
        throw MetaSessionBadConnHandle(KorvessaException::formatted, "No such handle: 0x%016" PRIx64, handle);
    }
    return *agent;
}

bool MetaSession::startAgent(uint64_t handle) { return _getAgent(handle).start(); }

bool MetaSession::logon(uint64_t handle, const char* user, const char* password, bool isSource)
{
    return _getAgent(handle).logon(user, password, isSource);
}
