#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/korvessa2_0/agent/channel/CheckSender.h"
#include "app/korvessa2_0/agent/channel/DynBuf.h"
#include "app/korvessa2_0/agent/channel/QVIpc.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSync.h"
#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "platform/kit/RWMutexLock.h"

class OOSRec;

// Body of RHSAgent: the settings of the next start, the channel of the
// current one, the error fields of the last operation and the request buffer
// every exchange reuses.
class RHSAgentImp : public HandleObjImp {
public:
    RHSAgentImp(int kind, const QVMgr& manager);
    ~RHSAgentImp() override;

    void dump() override;

    bool start();
    // The logon exchange alone (the handle then has the catalogue loaded).
    bool logonRequest(const char* user, const char* password, bool isSource);
    bool getTypeInfo(QVConnectionDatatypes& datatypes);
    void hangup();

    // Builds nothing: sends the built request, checks the reply and, for
    // kind not 0, selects that part. Null on failure, with the error fields
    // set. withPayload attaches the bytes behind the reply's NUL.
    std::unique_ptr<MetaResult> request(IpcXml& document, int kind, bool withPayload);
    // A check-row request with the record's rows behind it, in two halves so
    // that several can be in flight: sendWithRecord sends it (false with the
    // error fields set), receiveWithPayload takes the oldest unanswered reply
    // (null with the error fields set). The request text is built once.
    bool sendWithRecord(const OOSRec& record);
    // Sends the checks queued by sendWithRecord (false with the error fields
    // set). With the check sender running it hands them to its thread and
    // answers true: a failed write shows in waitCheckSent.
    bool flushChecks();
    // The checks go out through a thread of their own from here on (see
    // CheckSender); false when it could not start (they are then sent on the
    // caller's thread). After a successful start.
    bool startCheckSender();
    // With the sender running: the number the next check queued gets, and
    // the wait until a check handed over by a flush was written
    // (CheckSender::Sent). Without it every check is written when flushed.
    uint64_t nextCheckNumber() const;
    int waitCheckSent(uint64_t number);
    bool checkSendFailed() const;
    // Stops the sender (checks not yet written are never sent); a frame that
    // went out in part leaves the stream out of step, so the hangup then
    // closes the connection.
    void stopCheckSender();
    std::unique_ptr<MetaResult> receiveWithPayload();
    // Sends a built request whose reply receiveWithPayload takes later; until
    // then a hangup closes the connection instead of asking.
    bool sendOwingReply(IpcXml& document);
    // The reply as receiveWithPayload checks it, without a result object:
    // true with the payload set, else false with the error fields set.
    bool receiveCheckAnswer(const unsigned char** payload, int32_t* payloadLength);

    void setError(RHSError error, const char* message);
    void setRemoteError(int code, const std::string& message);
    void clearErrors();

    const int kind;
    QVMgr manager; // copies share the body the handshake fills
    bool debug = false;
    bool trace = false;
    bool hasPrefix = false;
    std::string prefix;
    bool hasSuffix = false;
    std::string suffix;
    int cpu = -1;
    int priority = 0;
    int staticPort = 0;
    std::string processName;
    int fetchBatchSize = 0;
    QVIpc channel;
    RHSError lastError = RHSErrorNone;
    std::string lastErrorMessage;
    int lastRemoteError = 0;
    std::string lastRemoteErrorMessage;
    bool started = false;
    RHSAgentSync companion;
    AgentInfo agentInfo;

private:
    // Sends what the request buffer holds; false with the error fields set.
    // Runs under the request lock. textLength: the XML text's length in the
    // buffer, without its NUL.
    // queued: the request waits in the channel for the next flush (row checks).
    bool sendLocked(int32_t textLength, bool queued = false);
    // Reads the next reply and parses it into reply; false with the error
    // fields set. Runs under the request lock.
    bool receiveLocked(IpcXml& reply, const unsigned char** payload, int32_t* payloadLength);
    // The halves of receiveLocked: the frame, then its document.
    bool receiveFrameLocked();
    bool parseFrameLocked(IpcXml& reply, const unsigned char** payload, int32_t* payloadLength);
    std::unique_ptr<MetaResult> checkReply(IpcXml& reply, int kind);
    bool traceOn() const;
    // The remote error text of a failed read: the channel's text, the agent's
    // host and port and the reply that was awaited.
    std::string readFailureText() const;

    // The check sender, once started (destroyed before the channel).
    std::unique_ptr<CheckSender> sender_;
    DynBuf requestBuffer_;
    // The check-row request's text and its NUL, made by the first check.
    std::string checkRowText_;
    RWMutexLock requestLock_;
    // Whether any start succeeded: a channel that never connected is not sent on.
    bool everStarted_ = false;
    const int32_t replyTimeout_; // hundredths of a second
    // A request sent by sendOwingReply is still unanswered.
    bool replyOwed_ = false;
    // A send or read failed (time-out, cancel, broken frame): a late reply
    // could still come, so the stream is out of step and the hangup only
    // closes the connection.
    bool broken_ = false;
    bool hangingUp_ = false;
    // The type of the last request sent, for the message of a read that fails.
    std::string awaiting_;
};
