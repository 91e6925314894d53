#pragma once
// The server's connection to one remote agent: started through the agent
// manager of its host, logged on to the database, then asked requests, one
// XML document out and one reply back each.
//
// Calling orders, by kind:
//   "rh"   settings, start, startSession, logon, getTableMetadata,
//          startRowHashQuery, getNextBlock until the empty block (getStats
//          between), getDeltaInfo with delta processing, getStats, hangup;
//   "coos" settings, start, startSession, logon, getAgentInfo,
//          getTableMetadata, initLookup, checkRowOos per record (or
//          sendCheckRowOos ahead, flushCheckRowOos, and
//          receiveCheckRowOos in turn; after startCheckSender a thread
//          packs and writes the checks, and waitCheckRowOosSent comes
//          before each receive), stopCheckSender, hangup;
//   "meta" start, logon, listing and description requests, hangup.
//
//   RHSAgent agent(RHSAgent::KindRowHash, QVMgr(connection));
//   agent.setSessionName("run7", "_source");
//   if (!agent.start() || !agent.logon(user, RHSAgent::logonPassword(connection).c_str(), true))
//       report(agent.getErrorText());
//   std::unique_ptr<MetaResult> block = agent.getNextBlock();
//   if (!block) report(agent.getErrorText());
//
// Contract:
// - No request method throws. Failures answer false or null and leave the
//   last error (RHSError), its fixed message, and the remote code and text
//   (the agent's error, or the channel's error kind and text) in the agent.
// - A MetaResult answered is the caller's. Binary data it carries
//   (getNextBlock, checkRowOos) points into the channel's receive buffer and
//   is valid only until the next request on this agent.
// - Each exchange holds the agent's own request lock, so two threads never
//   interleave frames; the error fields are written outside it: use one agent
//   from one thread at a time.
// - A start holds the manager's exclusive access (RHSAgentSync) from before
//   the first connect attempt until after the last, so at most one agent per
//   manager is being started at any moment.
// - A request on an agent that is not started fails with RHSErrorIpcWrite.
// - With trace bit 0x40 every request and reply is logged, the logon's
//   password attribute masked.
// - Copies share one body; the last copy to go hangs the agent up.
#include <cstdint>
#include <memory>
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

class OOSRec;
class QVConnection;
class QVExpandDDLSettings;
class RHSAgentImp;
class AgentRequest;

class RHSAgent : public HandleObj {
public:
    // Agent kinds; their names ("rh", "coos", "meta") end generated session
    // names.
    enum Kind { KindRowHash = 0, KindCoos = 1, KindMeta = 2 };

    // A new agent, not started, of the given kind for the manager; its
    // companion is the manager's RHSAgentSync.
    RHSAgent(int kind, const QVMgr& manager);
    RHSAgent(const RHSAgent& other);
    RHSAgent& operator=(const RHSAgent& other);
    ~RHSAgent() override;

    // The password a logon sends for a connection: its password (attribute
    // 2), followed by "@" and its instance name (attribute 7) when it has one.
    static std::string logonPassword(const QVConnection& connection);

    // Settings, read by the next start.
    void setDebug(bool debug);
    void setTrace(bool trace);
    // Both replaced; null clears.
    void setSessionName(const char* prefix, const char* suffix);
    void setCpu(int cpu);
    void setPriority(int priority);
    void setStaticPort(int port);
    void setFetchBatchSize(int size);
    void setProcessName(const char* name);

    int getKind() const;
    bool isStarted() const;
    QVMgr getManager() const;

    RHSError getLastError() const;
    // "" when none is set.
    const char* getLastErrorMessage() const;
    const char* getLastRemoteErrorMessage() const;
    int getLastRemoteError() const;
    void clearErrors();
    // The last error message, one blank, the remote message.
    std::string getErrorText() const;
    // "host:port" of the agent (its manager's host, the agent's own port).
    std::string getAddressText() const;

    // The information items of the last logon reply.
    AgentInfo getAgentInfo() const;
    // The companion's cached catalogue as it is now; never fetched here.
    QVConnectionDatatypes getDatatypes() const;

    // Logs the agent's settings and error fields.
    void dump() override;

    // Starts the agent (through the manager's START request, unless the agent
    // has a static port); true when started. True at once when started.
    bool start();
    // Logs on to the database; then has the companion load the manager's
    // datatype catalogue when it is still empty (a failure there shows only
    // in the last error, the logon still answers true).
    bool logon(const char* user, const char* password, bool isSource);

    std::unique_ptr<MetaResult> listCatalogs();
    std::unique_ptr<MetaResult> listSchemas(const char* catalog);
    std::unique_ptr<MetaResult> listTables(const char* catalog, const char* schema);
    std::unique_ptr<MetaResult> getTableColumns(const char* catalog, const char* schema, const char* table,
                                                const QVExpandDDLSettings* settings, bool isSource);
    std::unique_ptr<MetaResult> getTableUniqueIndices(const char* catalog, const char* schema, const char* table,
                                                      const QVExpandDDLSettings* settings, bool isSource);
    std::unique_ptr<MetaResult> getTableDescription(const char* catalog, const char* schema, const char* table,
                                                    const QVExpandDDLSettings* settings, bool isSource);
    // Fills the catalogue from the agent's type information when it is empty
    // (true without asking when it is not).
    bool getTypeInfo(QVConnectionDatatypes& datatypes);

    // side: 0 source, 1 target.
    std::unique_ptr<MetaResult> startSession(const AgentRequest& request, int side);
    std::unique_ptr<MetaResult> getTableMetadata(const AgentRequest& request, int side);
    std::unique_ptr<MetaResult> startRowHashQuery(const AgentRequest& request, int side);
    std::unique_ptr<MetaResult> initLookup(const AgentRequest& request, int side);
    // Binary data: the block's bytes (length 0 for the last, empty block).
    std::unique_ptr<MetaResult> getNextBlock();
    // getNextBlock in two halves, so that the agent prepares and sends the
    // next block while the caller still works on the last one: the send asks,
    // the receive takes the reply. One request at a time is on the wire: no
    // other request may be made between the halves, and a hangup between
    // them closes the connection instead of asking (the owed reply would be
    // taken for the hangup's). Binary data is valid until the next receive.
    bool sendGetNextBlock();
    std::unique_ptr<MetaResult> receiveNextBlock();
    std::unique_ptr<MetaResult> getStats();
    std::unique_ptr<MetaResult> getDeltaInfo();
    // Sends the record's rows behind the request; binary data: the answer.
    std::unique_ptr<MetaResult> checkRowOos(const OOSRec& record);
    // The same in two halves, so that several checks can be in flight: each
    // receive takes the reply of the oldest check sent and not yet received
    // (the agent answers in order). While replies are outstanding no other
    // request may be made. A send that fails gets no reply (the caller
    // receives nothing for it). Binary data points into the receive buffer
    // and is valid until the next receive.
    bool sendCheckRowOos(const OOSRec& record);
    std::unique_ptr<MetaResult> receiveCheckRowOos();
    // receiveCheckRowOos without a result object: true with the answer's
    // bytes set, false with the error fields set.
    bool receiveCheckRowOos(const unsigned char** payload, int32_t* payloadLength);
    // sendCheckRowOos packs the check and queues it; the queued checks go
    // out together, in one write, with this flush or the next receive. False
    // with the error fields set when the write failed: none of them was
    // answered.
    bool flushCheckRowOos();
    // Packs and writes the checks on a thread of their own from here on
    // (after start): flushCheckRowOos then hands the queued checks over and
    // answers true, and before a check's reply is received the caller waits
    // with waitCheckRowOosSent until it was written. False when no thread
    // could be made: the checks then go out as above.
    bool startCheckSender();
    // The number the next check queued gets (counting from 0 at the start).
    uint64_t nextCheckRowOosNumber() const;
    // Whether check number n, handed over by a flush, went out: 0 written,
    // 1 never (a write failed or the sender stopped; it gets no reply), 2 the
    // caller's cancellation was asked for while it waited.
    int waitCheckRowOosSent(uint64_t number);
    // A write of the sender failed: no further check goes out.
    bool checkRowOosSendFailed() const;
    // Ends the sender: checks not yet written never go out.
    void stopCheckSender();
    // Asks for room for at least bytes of unsent requests on the started
    // agent's connection; the room granted (0 when unknown).
    int32_t reserveSendRoom(int32_t bytes);

    // Ends the agent when started; nothing otherwise.
    void hangup();

private:
    RHSAgentImp& imp() const;
};
