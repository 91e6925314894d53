/*
 * Routes connection datatype lookups through the agent's sync table: the installed callback asks
 * the table of the connection's manager for datatypes, passing the connection only when fetch is
 * set.
 */
#include "app/korvessa2_0/agent/channel/AgentDatatypesSource.h"

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/defs/comparepair/ConnectionDatatypesSource.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

QVConnectionDatatypes managerDatatypes(const QVConnection& connection, bool fetch)
{
    return RHSAgentSyncTable::get(QVMgr(connection)).getDatatypes(fetch ? &connection : nullptr);
}

} // namespace

void installAgentDatatypesSource()
{
    setConnectionDatatypesSource(&managerDatatypes);
}
