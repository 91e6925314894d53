#pragma once
// Fetches a manager's datatype catalogue into its RHSAgentSync: a
// short-lived metadata session with one "meta" agent, started and logged on
// with the connection's user name and password (the logon loads the
// catalogue), then removed with its session. Failures of the start or the
// logon are not reported: the catalogue stays empty. A full metadata-session
// table throws HandleMgrNoMoreHandles.
class QVConnection;
class QVMgr;

void fetchDatatypesThroughMetaSession(const QVMgr& manager, const QVConnection& connection);
