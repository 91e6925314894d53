// ConnectionCreate, ConnectionUpdate, ConnectionDelete and ConnectionGet.
// The stored logon password never goes back to a client: ConnectionGet
// leaves option 2 out, and an update without it keeps the stored one.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/PortRange.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"
#include "app/korvessa2_0/service/meta/CopySoapConnection.h"
#include "app/korvessa2_0/service/meta/StartConnectionAgent.h"
#include "soapH.h"

namespace {

// Each row maps a status that create, update, remove or load can return to the error it adds, but
// only for the operations flagged in that row. For example, status 1 from create adds error 3 with
// "Connection" and the name, while status 4 applies to update, delete and get alike. Status 6 from
// any operation goes to the shared persistence answer, and status 7 from update reports the name
// and the type.
const StatusAnswer<QVConnection> kConnectionAnswers[] = {
    {1, kOnCreate, [](SoapError& e, const QVConnection& c) { e.add(3, "Connection", c.getName().c_str()); }},
    {2, kOnUpdate, [](SoapError& e, const QVConnection& c) { e.add(32, "Connection", c.getName().c_str()); }},
    {3, kOnDelete, [](SoapError& e, const QVConnection& c) { e.add(1, "Connection", c.getName().c_str()); }},
    {4, kOnUpdate | kOnDelete | kOnGet,
     [](SoapError& e, const QVConnection& c) { e.add(2, "Connection", c.getName().c_str()); }},
    {6, kOnAll, kPersistenceAnswer},
    {7, kOnUpdate, [](SoapError& e, const QVConnection& c) { e.add(228, c.getName().c_str(), c.getType().c_str()); }},
};

// The strings the object needs before anything is stored.
bool checkRequest(SoapError& errors, const qv__Connection& conn)
{
    // The checks short-circuit: after the first failure among name, length, mgr-name and port, the
    // later checks do not run.
    if (!requireText(errors, conn.conn.name, "name") || !checkNameLength(errors, "Connection", conn.conn.name) ||
        !requireText(errors, conn.conn.mgr_name, "mgr-name") || !checkManagerPort(errors, conn.conn.port))
        return false;
    // Datatypes are optional; when they are present, every entry must have a datatype text.
    if (conn.datatypes) {
        for (int i = 0; i < conn.datatypes->__size; ++i)
            if (!requireText(errors, conn.datatypes->__ptr[i].datatype, "datatype"))
                return false;
    }
    return true;
}

// Create copies only the request fields. Update also takes the client's handle as the modify-date
// hash, the same value toSoapConnection sends out as handle.
void fromSoapConnection(const qv__Connection& from, QVConnection& to, bool withHandle)
{
    copySoapConnection(to, from);
    if (withHandle)
        to.setModifyDateHash(from.handle);
}

qv__Connection* toSoapConnection(struct soap* soap, const QVConnection& from)
{
    qv__Connection* to = soap_new_qv__Connection(soap);
    soap_default_qv__Connection(soap, to);
    to->conn.name = soapText(soap, from.getName());
    to->conn.mgr_name = soapText(soap, from.getMgrName());
    to->conn.port = from.getPort();
    to->conn.description = soapTextOrNull(soap, from.getDescription());
    to->conn.type = soapText(soap, from.getType());
    to->handle = from.getModifyDateHash();
    to->creation_date = newSoapDateTime(soap, from.getCreateDate());
    to->modification_date = newSoapDateTime(soap, from.getModifyDate());
    if (from.attributesSize() > 0) {
        // The array is sized for every attribute, but __size counts only the entries written, so
        // skipping a stored password leaves the last slot unused.
        to->options.__ptr = soap_new_qv__NameValuePair(soap, static_cast<int>(from.attributesSize()));
        for (auto option = from.attributesBegin(); option != from.attributesEnd(); ++option) {
            // The stored logon password stays in the server.
            if (option->first == QVConnection::Password)
                continue;
            qv__NameValuePair& entry = to->options.__ptr[to->options.__size++];
            soap_default_qv__NameValuePair(soap, &entry);
            // Turns the attribute id into the name-type id the client sees.
            entry.name = static_cast<qv__NameTypes>(QVConnection::fromAttribute(option->first));
            entry.value = soapText(soap, option->second);
        }
    }
    return to;
}

} // namespace

int qv__ConnectionCreate(struct soap* soap, struct qv__Connection* conn, struct qv__ConnectionCreateResponse& response)
{
    // A missing request body is stopped here, before runServiceOperation starts.
    KORV_NULL_GUARD(conn, "conn");
    return runServiceOperation(
        soap, "qv:ConnectionCreate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__ConnectionCreateResponse(soap, &response);
            // Validation runs before any repository connection is opened.
            if (!checkRequest(errors, *conn))
                return false;
            // The same connection is passed to answerStatus together with the returned status.
            DBConnection connection(*Persistence::instance());
            QVConnection stored(connection);
            fromSoapConnection(*conn, stored, false);
            return answerStatus(errors, stored.create(), kOnCreate, stored, connection, kConnectionAnswers);
        });
}

int qv__ConnectionUpdate(struct soap* soap, struct qv__Connection* conn, struct qv__ConnectionUpdateResponse& response)
{
    KORV_NULL_GUARD(conn, "conn");
    return runServiceOperation(
        soap, "qv:ConnectionUpdate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__ConnectionUpdateResponse(soap, &response);
            if (!checkRequest(errors, *conn))
                return false;
            DBConnection connection(*Persistence::instance());
            QVConnection stored(connection);
            fromSoapConnection(*conn, stored, true);
            return answerStatus(errors, stored.update(), kOnUpdate, stored, connection, kConnectionAnswers);
        });
}

int qv__ConnectionDelete(struct soap* soap, char* name, struct qv__ConnectionDeleteResponse& response)
{
    return runServiceOperation(
        soap, "qv:ConnectionDelete", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__ConnectionDeleteResponse(soap, &response);
            // Delete and get need only the name, which is checked before the repository is
            // touched; the object is found by it.
            if (!requireText(errors, name, "name") || !checkNameLength(errors, "Connection", name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVConnection stored(connection);
            stored.setName(name);
            return answerStatus(errors, stored.remove(), kOnDelete, stored, connection, kConnectionAnswers);
        });
}

int qv__ConnectionGet(struct soap* soap, char* name, struct qv__ConnectionGetResponse& response)
{
    return runServiceOperation(
        soap, "qv:ConnectionGet", kDefinitionListFlags, [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__ConnectionGetResponse(soap, &response);
            if (!requireText(errors, name, "name") || !checkNameLength(errors, "Connection", name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVConnection stored(connection);
            stored.setName(name);
            // When the load fails, the status table adds the error, and response.conn stays as
            // cleared above.
            if (!answerStatus(errors, stored.load(true, true), kOnGet, stored, connection, kConnectionAnswers))
                return false;
            // The response connection is built first because the agent writes its datatypes
            // straight into it.
            response.conn = toSoapConnection(soap, stored);
            // The datatype catalogue of the connection's manager, loaded through
            // the stored logon when the server has none yet. When no agent
            // answers, the connection comes back without datatypes.
            SoapError agentErrors("qv:ConnectionGet");
            MetaSession session = context.getMetaSession();
            startConnectionAgent(soap, response.conn->datatypes, agentErrors, session, stored);
            return true;
        });
}
