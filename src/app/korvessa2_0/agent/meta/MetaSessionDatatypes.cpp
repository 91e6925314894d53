/*
 * Loads a manager's datatype catalogue by logging one temporary agent on to a metadata session and
 * then removing that agent. The session is held by the process-wide factory when there is one, and
 * is a local object otherwise.
 */
#include "app/korvessa2_0/agent/meta/MetaSessionDatatypes.h"

#include <cstdint>
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

void logOnOnce(MetaSession& session, const QVMgr& manager, const QVConnection& connection)
{
    const uint64_t agent = session.newConnection(manager);
    const std::string user = connection.getAttribute(QVConnection::Username);
    const std::string password = connection.getAttribute(QVConnection::Password);
    // The logon runs only after the agent has started, and the connection is removed in either
    // case.
    if (session.startAgent(agent))
        session.logon(agent, user.c_str(), password.c_str(), true);
    session.removeConnection(agent);
}

} // namespace

void fetchDatatypesThroughMetaSession(const QVMgr& manager, const QVConnection& connection)
{
    MetaSessionFactory* factory = MetaSessionFactory::getInstance();
    if (!factory) {
        // A program without the session table (tools, tests of the agent
        // layer) uses a session of its own that no table holds.
        MetaSession session;
        logOnOnce(session, manager, connection);
        return;
    }
    const uint64_t handle = factory->newMetaSession();
    // The handle is deleted on both the normal path and the exception path, so a throwing logon
    // never leaves a session in the table.
    try {
        MetaSession session = factory->keepMetaSession(handle);
        logOnOnce(session, manager, connection);
    } catch (...) {
        factory->deleteMetaSession(handle);
        throw;
    }
    factory->deleteMetaSession(handle);
}
