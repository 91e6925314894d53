#pragma once
// One side's agent connection of the confirm step: starts an agent of kind
// "coos" through the side's manager, opens its session and logs it on, reads
// the side's table description and has the agent prepare its key lookups,
// then re-reads rows by the key of an out-of-sync record. Up to kMaxPending
// row checks may be in flight: sendCheck queues one, flush sends those
// queued (receiveCheck and discardCheck flush first), receiveCheck takes the
// answers in the order of the sends. Once prepared, the checks are packed
// (deflated) and written by a thread of this side (RHSAgent's check
// sender), so that the two sides' deflates run beside each other and beside
// this thread: flush hands them over, and receiveCheck first waits until the
// oldest was written. Without that thread flush writes them in one write.
//
// Every failure is logged with its message and, when the line was logged,
// written into the compare pair's report; connect and prepare then answer
// false and receiveCheck a failed reply. The message of a send that failed
// (every check of a flush whose write failed) is written by the
// receiveCheck that answers it, so that messages keep the order of the
// records. An agent that was started has its outstanding
// answers read and dropped, then is hung up, when the connection goes. Used
// by the confirm step's thread only.
//
//   COOSAgent source(new COOSAgentImp(workItem, 0));
//   if (!source->connect() || !source->prepare()) ...count one error...
//   source->sendCheck(record);
//   COOSReply reply = source->receiveCheck();
#include <array>
#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/coos/COOSReply.h"
#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class COOSAgentImp : public RWBodyBase {
public:
    // side: 0 source, 1 target.
    COOSAgentImp(const PairRunContext& workItem, int side);
    ~COOSAgentImp() override;

    // Checks in flight at most.
    static constexpr int kMaxPending = 1024;
    // Unsent request bytes the connection is asked to hold; the window of
    // the step keeps its requests in flight within what was granted, so that
    // the server never waits in a send while the agent waits for it to read
    // its answers.
    static constexpr int32_t kSendRoom = 256 * 1024;

    bool connect();
    bool prepare();
    // Queues the row check of the record (at most kMaxPending outstanding).
    void sendCheck(const OOSRec& record);
    // Sends the checks queued since the last flush; when the write fails
    // they are failed sends and the connection is lost.
    void flush();
    // Unsent request bytes the connection holds (after connect; 0 unknown).
    int32_t getSendRoom() const { return sendRoom_; }
    // The answer to the oldest check outstanding; a failed reply, with its
    // message written, when it failed. The row image it holds is valid until
    // the next receive on this agent.
    COOSReply receiveCheck();
    // Takes the oldest outstanding answer and drops it, writing nothing.
    // Once a receive failed the connection is out of step: the answers left
    // are dropped unread.
    void discardCheck();
    int getPending() const { return pendingCount_; }
    // The connection is out of step or gone: no further check can be sent.
    bool isLost() const { return receiveBroken_ || sendBroken_ || (asyncSend_ && agent_.checkRowOosSendFailed()); }

    TableInfo& getTable() { return table_; }
    const std::string& getSideName() const { return sideName_; }

private:
    // Logs the text and, when it was logged, writes it into the report.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The message for a request that answered nothing: the agent's own error
    // ("Could not ...") when the agent replied with one, else "Empty ...".
    void failRequest(const char* couldNot, const char* empty);
    // What the agent replied with, else the connection's own error text.
    std::string agentErrorText() const;

    QVConnection connection_;
    QVMgr manager_;
    RHSAgent agent_;
    TableInfo table_;
    int side_;
    std::string sideName_;
    PairRunContext workItem_;
    bool started_ = false;
    // RHSAgent::waitCheckRowOosSent: the check was never written.
    static constexpr int kNotSent = 1;
    // Checks queued that are handed to the sender at once.
    static constexpr int kHandOver = 64;
    // Outstanding checks, oldest first: whether each send failed, and its
    // number at the check sender.
    std::array<bool, kMaxPending> sendFailed_{};
    std::array<uint64_t, kMaxPending> checkNumber_{};
    // A thread of this side packs and writes the checks (RHSAgent's check
    // sender): a flush hands them over and each answer waits for its write.
    bool asyncSend_ = false;
    int pendingFirst_ = 0;
    int pendingCount_ = 0;
    int unflushed_ = 0; // the newest pending checks, queued and not yet sent
    int32_t sendRoom_ = 0;
    // The last answer, whose body the next answer reuses when no one else
    // holds it.
    COOSReply reply_{nullptr};
    COOSReplyImp* replyBody_ = nullptr;
    bool receiveBroken_ = false;
    bool sendBroken_ = false;
};

class COOSAgent : public RWHandleBase {
public:
    explicit COOSAgent(COOSAgentImp* body) : RWHandleBase(body) { }
    COOSAgentImp* operator->() const { return &static_cast<COOSAgentImp&>(body()); }
};
