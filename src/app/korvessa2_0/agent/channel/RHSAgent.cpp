// The agent handle: settings forwarded to the body, and one method per
// request kind, each building its document and naming the reply part it
// needs.
#include "app/korvessa2_0/agent/channel/RHSAgent.h"

#include "app/korvessa2_0/agent/channel/RHSAgentImp.h"
#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

// Builds a new body from the kind and the manager handle; no request is sent here.
RHSAgent::RHSAgent(int kind, const QVMgr& manager) : HandleObj(new RHSAgentImp(kind, manager))
{ }
RHSAgent::RHSAgent(const RHSAgent& other) = default;
RHSAgent& RHSAgent::operator=(const RHSAgent& other) = default;
RHSAgent::~RHSAgent() = default;

RHSAgentImp& RHSAgent::imp() const
{
    return static_cast<RHSAgentImp&>(body());
}

// Appends the instance name after an @ when one is set: password "pw" with instance "inst1" gives
// "pw@inst1". With no instance, the password is returned as it stands.
std::string RHSAgent::logonPassword(const QVConnection& connection)
{
    std::string password = connection.getAttribute(QVConnection::Password);
    const std::string instance = connection.getAttribute(QVConnection::InstanceName);
    if (!instance.empty())
        password += "@" + instance;
    return password;
}

void RHSAgent::setDebug(bool debug)
{
    imp().debug = debug;
}
void RHSAgent::setTrace(bool trace)
{
    imp().trace = trace;
}

// Keeps null apart from the empty string: a null part clears its has-flag and stores an empty
// text, while an empty part sets the flag.
void RHSAgent::setSessionName(const char* prefix, const char* suffix)
{
    RHSAgentImp& agent = imp();
    agent.hasPrefix = prefix != nullptr;
    agent.prefix = prefix ? prefix : "";
    agent.hasSuffix = suffix != nullptr;
    agent.suffix = suffix ? suffix : "";
}

void RHSAgent::setCpu(int cpu)
{
    imp().cpu = cpu;
}
void RHSAgent::setPriority(int priority)
{
    imp().priority = priority;
}
void RHSAgent::setStaticPort(int port)
{
    imp().staticPort = port;
}
void RHSAgent::setFetchBatchSize(int size)
{
    imp().fetchBatchSize = size;
}
// A null name is stored as an empty one.
void RHSAgent::setProcessName(const char* name)
{
    imp().processName = name ? name : "";
}

int RHSAgent::getKind() const
{
    return imp().kind;
}
bool RHSAgent::isStarted() const
{
    return imp().started;
}
QVMgr RHSAgent::getManager() const
{
    return imp().manager;
}

RHSError RHSAgent::getLastError() const
{
    return imp().lastError;
}
const char* RHSAgent::getLastErrorMessage() const
{
    return imp().lastErrorMessage.c_str();
}
const char* RHSAgent::getLastRemoteErrorMessage() const
{
    return imp().lastRemoteErrorMessage.c_str();
}
int RHSAgent::getLastRemoteError() const
{
    return imp().lastRemoteError;
}
void RHSAgent::clearErrors()
{
    imp().clearErrors();
}

// Always joins the two messages with one space, so the result begins or ends with a space when
// either message is empty.
std::string RHSAgent::getErrorText() const
{
    return imp().lastErrorMessage + " " + imp().lastRemoteErrorMessage;
}

std::string RHSAgent::getAddressText() const
{
    // Joins the manager's host with the port the channel holds, as in "dbhost:40123". That port is
    // the channel's agent-port setting, so before a connect that answered 0 it may be 0.
    return imp().manager.getHost() + ":" + std::to_string(imp().channel.getAgentPort());
}

AgentInfo RHSAgent::getAgentInfo() const
{
    return imp().agentInfo;
}
QVConnectionDatatypes RHSAgent::getDatatypes() const
{
    // The datatypes come from the companion, which logon fills after a successful logon request.
    return imp().companion.getDatatypes(nullptr);
}

void RHSAgent::dump()
{
    imp().dump();
}

bool RHSAgent::start()
{
    return imp().start();
}

// Datatypes are loaded only after the logon request succeeds. The answer is then the result of
// that load, so logon can answer false even though the agent accepted the logon.
bool RHSAgent::logon(const char* user, const char* password, bool isSource)
{
    if (!imp().logonRequest(user, password, isSource))
        return false;
    return imp().companion.loadDatatypes(*this);
}

// Each request call builds a fresh document and asks the body for the reply part named by the
// kind.
std::unique_ptr<MetaResult> RHSAgent::listCatalogs()
{
    IpcXml document;
    document.buildListCatalogs();
    return imp().request(document, MetaResult::KindCatalogs, false);
}

std::unique_ptr<MetaResult> RHSAgent::listSchemas(const char* catalog)
{
    IpcXml document;
    document.buildListSchemas(catalog);
    return imp().request(document, MetaResult::KindSchemas, false);
}

std::unique_ptr<MetaResult> RHSAgent::listTables(const char* catalog, const char* schema)
{
    IpcXml document;
    document.buildListTables(catalog, schema);
    return imp().request(document, MetaResult::KindTables, false);
}

// The three table calls send the same describe request and differ only in the reply part they ask
// for: columns, unique indices or the table description.
std::unique_ptr<MetaResult> RHSAgent::getTableColumns(const char* catalog, const char* schema, const char* table,
                                                      const QVExpandDDLSettings* settings, bool isSource)
{
    IpcXml document;
    document.buildDescribeTable(catalog, schema, table, settings, isSource);
    return imp().request(document, MetaResult::KindColumns, false);
}

std::unique_ptr<MetaResult> RHSAgent::getTableUniqueIndices(const char* catalog, const char* schema, const char* table,
                                                            const QVExpandDDLSettings* settings, bool isSource)
{
    IpcXml document;
    document.buildDescribeTable(catalog, schema, table, settings, isSource);
    return imp().request(document, MetaResult::KindUniqueIndices, false);
}

std::unique_ptr<MetaResult> RHSAgent::getTableDescription(const char* catalog, const char* schema, const char* table,
                                                          const QVExpandDDLSettings* settings, bool isSource)
{
    IpcXml document;
    document.buildDescribeTable(catalog, schema, table, settings, isSource);
    return imp().request(document, MetaResult::KindTableDescription, false);
}

bool RHSAgent::getTypeInfo(QVConnectionDatatypes& datatypes)
{
    return imp().getTypeInfo(datatypes);
}

// A side of 0 reaches the builder as true, and any other side as false.
std::unique_ptr<MetaResult> RHSAgent::startSession(const AgentRequest& request, int side)
{
    IpcXml document;
    document.buildSession(request, side == 0);
    return imp().request(document, MetaResult::KindNone, false);
}

std::unique_ptr<MetaResult> RHSAgent::getTableMetadata(const AgentRequest& request, int side)
{
    IpcXml document;
    document.buildTableMetadata(request, side == 0);
    return imp().request(document, MetaResult::KindTableInfo, false);
}

std::unique_ptr<MetaResult> RHSAgent::startRowHashQuery(const AgentRequest& request, int side)
{
    IpcXml document;
    document.buildStartRowHashQuery(request, side == 0);
    return imp().request(document, MetaResult::KindNone, false);
}

std::unique_ptr<MetaResult> RHSAgent::initLookup(const AgentRequest& request, int side)
{
    IpcXml document;
    document.buildInitLookup(request, side == 0);
    return imp().request(document, MetaResult::KindNone, false);
}

// Unlike every other request here, this one passes true as the last argument of request.
std::unique_ptr<MetaResult> RHSAgent::getNextBlock()
{
    IpcXml document;
    document.buildGetNextBlock();
    return imp().request(document, MetaResult::KindNone, true);
}

// Sends the getNextBlock request without waiting, and receiveNextBlock takes its reply later; the
// pair splits getNextBlock into two steps.
bool RHSAgent::sendGetNextBlock()
{
    IpcXml document;
    document.buildGetNextBlock();
    return imp().sendOwingReply(document);
}

std::unique_ptr<MetaResult> RHSAgent::receiveNextBlock()
{
    return imp().receiveWithPayload();
}

std::unique_ptr<MetaResult> RHSAgent::getStats()
{
    IpcXml document;
    document.buildStats();
    return imp().request(document, MetaResult::KindNone, false);
}

std::unique_ptr<MetaResult> RHSAgent::getDeltaInfo()
{
    IpcXml document;
    document.buildDeltaInfo();
    return imp().request(document, MetaResult::KindNone, false);
}

// Answers null without trying to receive when the send fails.
std::unique_ptr<MetaResult> RHSAgent::checkRowOos(const OOSRec& record)
{
    return sendCheckRowOos(record) ? receiveCheckRowOos() : nullptr;
}

bool RHSAgent::sendCheckRowOos(const OOSRec& record)
{
    return imp().sendWithRecord(record);
}

std::unique_ptr<MetaResult> RHSAgent::receiveCheckRowOos()
{
    return imp().receiveWithPayload();
}

// Answers through the two out-parameters instead of a MetaResult; the body's receiveCheckAnswer
// fills them.
bool RHSAgent::receiveCheckRowOos(const unsigned char** payload, int32_t* payloadLength)
{
    return imp().receiveCheckAnswer(payload, payloadLength);
}

bool RHSAgent::flushCheckRowOos()
{
    return imp().flushChecks();
}

// The check sender and the calls below that wait on, test and stop it all go to the body, which
// keeps their state.
bool RHSAgent::startCheckSender()
{
    return imp().startCheckSender();
}

uint64_t RHSAgent::nextCheckRowOosNumber() const
{
    return imp().nextCheckNumber();
}

int RHSAgent::waitCheckRowOosSent(uint64_t number)
{
    return imp().waitCheckSent(number);
}

bool RHSAgent::checkRowOosSendFailed() const
{
    return imp().checkSendFailed();
}

void RHSAgent::stopCheckSender()
{
    imp().stopCheckSender();
}

// Goes straight to the channel's reserveSendRoom, so the room returned is half of what the kernel
// reports, or 0 when that is unknown.
int32_t RHSAgent::reserveSendRoom(int32_t bytes)
{
    return imp().channel.reserveSendRoom(bytes);
}

void RHSAgent::hangup()
{
    imp().hangup();
}
