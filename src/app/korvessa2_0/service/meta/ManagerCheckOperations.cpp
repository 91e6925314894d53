// CheckMgrConnection, CheckDbConnection and GetDbDatatypes: what a client
// learns of a database host before it defines anything on it. None of them
// leaves an agent behind.
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/service/common/PortRange.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/meta/CopySoapConnection.h"
#include "app/korvessa2_0/service/meta/StartConnectionAgent.h"
#include "soapH.h"

namespace {

// Every operation here asks runServiceOperation for both checks, authorization and an existing
// metadata session, before its body runs.
constexpr int kMetaFlags = kCheckAuthorization | kCheckMetaSession;

// Codes 26 and (when the agent replied with an error) 27 for an agent that no
// metadata session holds.
void addLocalAgentError(SoapError& errors, const RHSAgent& agent)
{
    // The error is read once, so code 26 and the remote test below both use the same value.
    const RHSError error = agent.getLastError();
    errors.add(26, static_cast<int>(error), agent.getLastErrorMessage());
    if (error == RHSErrorRemote)
        errors.add(27, agent.getLastRemoteError(), agent.getLastRemoteErrorMessage());
}

} // namespace

int qv__CheckMgrConnection(struct soap* soap, char* name, int port, struct qv__CheckMgrConnectionResponse& response)
{
    return runServiceOperation(soap, "qv:CheckMgrConnection", kMetaFlags, [&](ServiceContext&, SoapError& errors) {
        // The response is reset before any early return, so a failed call still answers with
        // defaults.
        soap_default_qv__CheckMgrConnectionResponse(soap, &response);
        // The checks short-circuit: when the name is missing, the port is not checked and only the
        // name's code is added.
        if (!requireText(errors, name, "name") || !checkManagerPort(errors, port))
            return false;
        QVConnection connection;
        connection.setMgrName(name);
        connection.setPort(port);
        // The manager is built from nothing but host and port, so no user, password or stored
        // connection is involved.
        QVMgr manager(connection);
        // The DBMS type is copied into the call's memory so that it outlives the manager object.
        if (manager.handshake()) {
            response.type = soap_strdup(soap, manager.getDbmsType().c_str());
            return true;
        }
        // A rejected version gets code 231 with host, port and the manager's own text; any other
        // handshake failure gets only code 9 with the name.
        if (manager.getState() == QVMgr::VersionRejected)
            errors.add(231, name, port, manager.getErrorText().c_str());
        else
            errors.add(9, name);
        return false;
    });
}

int qv__CheckDbConnection(struct soap* soap, struct qv__Connection* conn,
                          struct qv__CheckDbConnectionResponse& response)
{
    // The guard runs before the frame, so the body can dereference conn.
    KORV_NULL_GUARD(conn, "qv_conn");
    return runServiceOperation(soap, "qv:CheckDbConnection", kMetaFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__CheckDbConnectionResponse(soap, &response);
        // The check comes before the copy, because copySoapConnection always returns true and
        // cannot report a missing element.
        if (!checkSoapConnection(errors, *conn))
            return false;
        QVConnection connection;
        copySoapConnection(connection, *conn);
        // This runs after the copy, so a stored password is used only when the wire brought none.
        takeStoredPassword(connection);
        // A local agent: it never enters the metadata session and is hung up
        // when the call ends.
        RHSAgent agent(RHSAgent::KindMeta, QVMgr(connection));
        if (!agent.start()) {
            // Code 16 names the host and port as they came on the wire, not as they stand after
            // takeStoredPassword.
            errors.add(16, conn->conn.mgr_name, conn->conn.port);
            addLocalAgentError(errors, agent);
            return false;
        }
        const std::string user = connection.getAttribute(QVConnection::Username);
        const std::string password = connection.getAttribute(QVConnection::Password);
        // The logon uses the user and password held after takeStoredPassword; a failure adds code
        // 28 and then the agent's own codes.
        if (!agent.logon(user.c_str(), password.c_str(), true)) {
            errors.add(28);
            addLocalAgentError(errors, agent);
            return false;
        }
        // Success answers only the defaulted response; the agent goes away when the body returns.
        return true;
    });
}

int qv__GetDbDatatypes(struct soap* soap, struct qv__Connection* conn, struct qv__GetDbDatatypesResponse& response)
{
    KORV_NULL_GUARD(conn, "qv_conn");
    return runServiceOperation(soap, "qv:GetDbDatatypes", kMetaFlags, [&](ServiceContext& context, SoapError& errors) {
        soap_default_qv__GetDbDatatypesResponse(soap, &response);
        if (!checkSoapConnection(errors, *conn))
            return false;
        QVConnection connection;
        copySoapConnection(connection, *conn);
        takeStoredPassword(connection);
        MetaSession session = context.getMetaSession();
        // This fills response.datatypes, or adds codes 16 or 28 with the agent's codes and returns
        // false.
        return startConnectionAgent(soap, response.datatypes, errors, session, connection);
    });
}
