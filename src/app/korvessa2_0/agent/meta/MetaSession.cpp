/*
 * Implements the metadata session over two handle tables. Agents go into connections_. Each
 * listing asks the looked-up agent for a MetaResult and enters the released pointer into lists_,
 * which also holds definition lists. Unknown handles throw after an optional trace line. Agent
 * failures come back as false, as the all-ones list handle, or through the forwarded error
 * getters. Every insert that throws HandleMgrNoMoreHandles deletes the object it was given, so the
 * object is owned either by the table or by no one.
 */
#include "app/korvessa2_0/agent/meta/MetaSession.h"

#include <cinttypes>

#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadConnHandle.h"
#include "app/korvessa2_0/agent/meta/MetaSessionBadListHandle.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/log/Logger.h"

namespace {

// Passed as the size of both handle tables.
const int32_t kTableSlots = 100;

// Checked only on the bad-handle paths; with no ServerConfig instance, tracing counts as off.
bool traceSessions()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_SESSIONS);
}

} // namespace

MetaSessionImp::MetaSessionImp()
    : connections_(kTableSlots, "meta session conn"), lists_(kTableSlots, "meta session list")
{ }

// The base part is dumped first, then each table under its own heading.
void MetaSessionImp::dump()
{
    HandleObjImp::dump();
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tConn handles");
    connections_.dumpAll();
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tList handles");
    lists_.dumpAll();
}

MetaSession::MetaSession() : HandleObj(new MetaSessionImp())
{ }

void MetaSession::dump()
{
    body().dump();
}

// --- agent connections

uint64_t MetaSession::newConnection(const QVMgr& manager)
{
    // Owned by the connection table once inserted; removing the handle deletes it.
    RHSAgent* agent = new RHSAgent(RHSAgent::KindMeta, manager);
    try {
        return imp().connections().insert(agent);
    } catch (const HandleMgrNoMoreHandles&) {
        delete agent;
        throw;
    }
}

void MetaSession::removeConnection(uint64_t handle)
{
    imp().connections().remove(handle);
}

bool MetaSession::isConnection(uint64_t handle) const
{
    // dynamic_cast of a null pointer yields null, so an unknown handle gives false here rather
    // than throwing.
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

bool MetaSession::startAgent(uint64_t handle)
{
    // A failed start or logon comes back as false with the agent's error fields set; only a bad
    // handle throws.
    return _getAgent(handle).start();
}

bool MetaSession::logon(uint64_t handle, const char* user, const char* password, bool isSource)
{
    return _getAgent(handle).logon(user, password, isSource);
}

// --- result lists

std::string MetaSession::getMgrName(uint64_t handle) const
{
    return _getAgent(handle).getManager().getHost();
}

uint16_t MetaSession::getMgrPort(uint64_t handle) const
{
    return _getAgent(handle).getManager().getPort();
}

uint64_t MetaSession::insertList(MetaResult* result)
{
    // A null result gets the handle "none" without taking a slot.
    try {
        return imp().lists().insert(result);
    } catch (const HandleMgrNoMoreHandles&) {
        delete result;
        throw;
    }
}

uint64_t MetaSession::listCatalogs(uint64_t handle)
{
    // release hands ownership to insertList. A failed listing gives null, which becomes the
    // all-ones handle.
    return insertList(_getAgent(handle).listCatalogs().release());
}

uint64_t MetaSession::listSchemas(uint64_t handle, const char* catalog)
{
    return insertList(_getAgent(handle).listSchemas(catalog).release());
}

uint64_t MetaSession::listTables(uint64_t handle, const char* catalog, const char* schema)
{
    return insertList(_getAgent(handle).listTables(catalog, schema).release());
}

uint64_t MetaSession::listColumns(uint64_t handle, const char* catalog, const char* schema, const char* table,
                                  const QVExpandDDLSettings* settings)
{
    return insertList(_getAgent(handle).getTableColumns(catalog, schema, table, settings, true).release());
}

uint64_t MetaSession::listUniqueIndices(uint64_t handle, const char* catalog, const char* schema, const char* table,
                                        const QVExpandDDLSettings* settings)
{
    return insertList(_getAgent(handle).getTableUniqueIndices(catalog, schema, table, settings, true).release());
}

std::vector<MetaResultObject> MetaSession::getNext(uint64_t listHandle, int count)
{
    // Paging needs a MetaResult: a handle naming a definition list throws through checkedList.
    return _getResult(listHandle).getNext(count);
}

uint64_t MetaSession::addList(MetaResult* result)
{
    return insertList(result);
}

bool MetaSession::isList(uint64_t listHandle) const
{
    return imp().lists().lookup(listHandle) != nullptr;
}

namespace {

// Never returns, which lets checkedEntry and checkedList skip a return on the failure path.
[[noreturn]] void badListHandle(uint64_t listHandle, const char* operation)
{
    if (traceSessions())
        Logger::log(logger, Logger::Info, 0, "MetaSession()::%s(0x0x%016" PRIx64 ") bad handle", operation, listHandle);
    throw MetaSessionBadListHandle(KorvessaException::formatted, "No such handle: 0x%016" PRIx64, listHandle);
}

} // namespace

HandleObj& MetaSession::checkedEntry(uint64_t listHandle, const char* operation) const
{
    HandleObj* entry = imp().lists().lookup(listHandle);
    if (!entry)
        badListHandle(listHandle, operation);
    return *entry;
}

MetaResult& MetaSession::checkedList(uint64_t listHandle, const char* operation) const
{
    // The cast rejects definition lists kept in the same table, so they throw just like unknown
    // handles.
    MetaResult* result = dynamic_cast<MetaResult*>(imp().lists().lookup(listHandle));
    if (!result)
        badListHandle(listHandle, operation);
    return *result;
}

MetaResult& MetaSession::_getResult(uint64_t listHandle) const
{
    return checkedList(listHandle, "_getResult");
}

HandleObj& MetaSession::getListObject(uint64_t listHandle) const
{
    return checkedEntry(listHandle, "getListObject");
}

void MetaSession::removeList(uint64_t listHandle)
{
    imp().lists().remove(listHandle);
}

void MetaSession::removeListHandle(uint64_t listHandle)
{
    // The entry itself is not used: this look-up is made only so that an unknown handle throws
    // before remove, which would only log.
    checkedEntry(listHandle, "removeListHandle");
    imp().lists().remove(listHandle);
}

// --- definition lists

uint64_t MetaSession::addListHandle(HandleObj* list)
{
    try {
        // Same ownership rule as insertList: a full table means the list is deleted here and the
        // exception rethrown.
        return imp().lists().insert(list);
    } catch (const HandleMgrNoMoreHandles&) {
        delete list;
        throw;
    }
}

bool MetaSession::isListHandle(uint64_t listHandle) const
{
    return isList(listHandle);
}

// --- the agent's error fields

RHSError MetaSession::getLastError(uint64_t handle) const
{
    // Each error getter goes through _getAgent, so an unknown connection throws instead of
    // answering a default.
    return _getAgent(handle).getLastError();
}

const char* MetaSession::getLastErrorMessage(uint64_t handle) const
{
    return _getAgent(handle).getLastErrorMessage();
}

int MetaSession::getLastRemoteError(uint64_t handle) const
{
    return _getAgent(handle).getLastRemoteError();
}

const char* MetaSession::getLastRemoteErrorMessage(uint64_t handle) const
{
    return _getAgent(handle).getLastRemoteErrorMessage();
}

void MetaSession::clearErrors(uint64_t handle)
{
    _getAgent(handle).clearErrors();
}
