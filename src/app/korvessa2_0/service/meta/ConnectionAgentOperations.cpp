// ConnStart, ConnStop and ConnMetaWork: the "meta" agents a client keeps in
// its metadata session, and a wait that holds the session in use.
#include <algorithm>
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/meta/CopySoapConnection.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"
#include "soapH.h"

namespace {

constexpr int kMetaFlags = kCheckAuthorization | kCheckMetaSession;

// A wait never holds a serving thread longer than this, and looks for
// cancellation (server stop) at least once per slice.
constexpr int kLongestWorkMs = 60000;
constexpr int kWorkSliceMs = 500;

} // namespace

int qv__ConnStart(struct soap* soap, struct qv__Connection* conn, bool is_source,
                  struct qv__ConnStartResponse& response)
{
    KORV_NULL_GUARD(conn, "qv_conn");
    return runServiceOperation(soap, "qv:ConnStart", kMetaFlags, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__ConnStartResponse(soap, &response);
        if (!checkSoapConnection(errors, *conn))
            return false;
        QVConnection connection;
        copySoapConnection(connection, *conn);
        takeStoredPassword(connection);
        const std::string user = connection.getAttribute(QVConnection::Username);
        // With an instance name the agent gets password@instance.
        const std::string password = RHSAgent::logonPassword(connection);

        MetaSession session = context.getMetaSession();
        const uint64_t agent = session.newConnection(QVMgr(connection));
        if (!session.startAgent(agent)) {
            errors.add(16, conn->conn.mgr_name, conn->conn.port);
            addAgentError(errors, session, agent);
            session.removeConnection(agent);
            return false;
        }
        if (!session.logon(agent, user.c_str(), password.c_str(), is_source)) {
            errors.add(28);
            addAgentError(errors, session, agent);
            session.removeConnection(agent);
            return false;
        }
        response.conn_handle = agent;
        return true;
    });
}

int qv__ConnStop(struct soap* soap, ULONG64 conn_handle, struct qv__ConnStopResponse& response)
{
    return runServiceOperation(soap, "qv:ConnStop", kMetaFlags, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__ConnStopResponse(soap, &response);
        MetaSession session = context.getMetaSession();
        if (!session.isConnection(conn_handle)) {
            errors.add(4, "Connection");
            return false;
        }
        // A started agent is hung up as it goes.
        session.removeConnection(conn_handle);
        return true;
    });
}

int qv__ConnMetaWork(struct soap* soap, int sleep_seconds, struct qv__ConnMetaWorkResponse& response)
{
    return runServiceOperation(soap, "qv:ConnMetaWork", kMetaFlags, [&](ServiceContext&, SoapError&) {
        soap_default_qv__ConnMetaWorkResponse(soap, &response);
        // The value counts milliseconds. The sessions stay kept (and the
        // metadata session's calls wait) for the whole sleep.
        int remaining = std::clamp(sleep_seconds, 0, kLongestWorkMs);
        RWRunnableSelf self = rwRunnable();
        while (remaining > 0) {
            const int slice = std::min(remaining, kWorkSliceMs);
            self.sleep(static_cast<unsigned long>(slice));
            rwServiceCancellation();
            remaining -= slice;
        }
        return true;
    });
}
