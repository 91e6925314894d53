/*
 * Keeps metadata sessions in an expiring handle table whose idle entries the housekeeper sweeps,
 * and hands out their handles. A caller creates a session with newMetaSession, reaches it through
 * keepMetaSession and unKeepMetaSession, and ends it with deleteMetaSession. After a successful
 * insert, the table holds the session. Tracing follows the server's TRACE_SESSIONS flag, which is
 * read again on every call.
 */
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"

#include <cinttypes>

#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

bool traceSessions()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_SESSIONS);
}

} // namespace

MetaSessionFactory* MetaSessionFactory::instance(const HouseKeeper& houseKeeper, int32_t tableSize,
                                                 int32_t janitorInterval, int32_t idleTimeout)
{
    // create is ProcessWide's, and the friend declaration lets it call the private constructor.
    return create(houseKeeper, tableSize, janitorInterval, idleTimeout);
}

MetaSessionFactory::MetaSessionFactory(const HouseKeeper& houseKeeper, int32_t tableSize, int32_t janitorInterval,
                                       int32_t idleTimeout)
    : ExpiringHandleTable("Meta Session Factory", houseKeeper, tableSize, janitorInterval, idleTimeout,
                          ServerConfig::getInstance() &&
                              ServerConfig::getInstance()->isTraceOn(ServerConfig::TRACE_SESSIONS))
{ }

uint64_t MetaSessionFactory::newMetaSession()
{
    // The flag is read once so that the entry line and the return line are both logged or both
    // skipped.
    bool trace = traceSessions();
    if (trace)
        Logger::log(logger, Logger::Info, 0, "newMetaSession(). Entered");
    MetaSession* session = new MetaSession();
    uint64_t handle;
    try {
        handle = insert(session);
    } catch (const HandleMgrNoMoreHandles&) {
        delete session;
        throw;
    }
    if (trace)
        Logger::log(logger, Logger::Info, 0,
                    "MetaSessionFactory::newMetaSession(). Returning (0x%016" PRIx64 ", 0x%016" PRIxPTR ")", handle,
                    reinterpret_cast<uintptr_t>(session));
    return handle;
}

void MetaSessionFactory::deleteMetaSession(uint64_t handle)
{
    if (traceSessions())
        Logger::log(logger, Logger::Info, 0, "MetaSessionFactory::deleteMetaSession(0x%016" PRIx64 ")", handle);
    remove(handle);
}

MetaSession MetaSessionFactory::keepMetaSession(uint64_t handle)
{
    // keep pins the entry, and unKeepMetaSession releases it. The session is returned by value.
    MetaSession* session = dynamic_cast<MetaSession*>(keep(handle));
    if (traceSessions())
        Logger::log(logger, Logger::Info, 0, "MetaSessionFactory::keepMetaSession(0x%016" PRIx64 ")", handle);
    return *session;
}

void MetaSessionFactory::unKeepMetaSession(uint64_t handle)
{
    unkeep(handle);
    if (traceSessions())
        Logger::log(logger, Logger::Info, 0, "MetaSessionFactory::unKeepMetaSession(0x%016" PRIx64 ")", handle);
}

void MetaSessionFactory::dump()
{
    Logger::log(logger, Logger::Info, 0, "===============================================");
    Logger::log(logger, Logger::Info, 0, "MetaSession Factory");
    // The base dump follows these heading lines.
    HandleMgrJanitor::dump();
}
