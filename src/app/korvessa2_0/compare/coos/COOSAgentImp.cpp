#include "app/korvessa2_0/compare/coos/COOSAgentImp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWThreadId.h"

COOSAgentImp::COOSAgentImp(const PairRunContext& workItem, int side)
    : connection_(side == 0 ? workItem.getSrcConnection() : workItem.getTargConnection()), manager_(connection_),
      agent_(RHSAgent::KindCoos, manager_),
      table_(side == 0 ? workItem.getComparePair().getSrcTableName() : workItem.getComparePair().getTargTableName()),
      side_(side), sideName_(side == 0 ? "source" : "target"), workItem_(workItem)
{
    table_.setSource(side == 0);
}

COOSAgentImp::~COOSAgentImp()
{
    // Checks the sender has not written yet are never sent (and never
    // answered); those it wrote are answered before the hang-up.
    if (asyncSend_)
        agent_.stopCheckSender();
    // The agent must have answered every check before it reads the hang-up.
    while (pendingCount_ > 0)
        discardCheck();
    if (started_)
        agent_.hangup();
}

void COOSAgentImp::fail(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (Logger::log(logger, Logger::Error, 0, "%s", text))
        workItem_.getReport().printf("%s", text);
}

std::string COOSAgentImp::agentErrorText() const
{
    const char* remote = agent_.getLastRemoteErrorMessage();
    return remote && *remote ? std::string(remote) : agent_.getErrorText();
}

void COOSAgentImp::failRequest(const char* couldNot, const char* empty)
{
    if (agent_.getLastError() == RHSErrorRemote)
        fail(couldNot, sideName_.c_str(), agent_.getLastRemoteError(), agentErrorText().c_str());
    else
        fail(empty, sideName_.c_str());
}

bool COOSAgentImp::connect()
{
    const RunID& runId = workItem_.getRunId();
    const HostInfo* host = HostInfo::getInstance();
    char prefix[100];
    std::snprintf(prefix, sizeof prefix, "%s_%d_%08ld%08ld%08ld-", host ? host->getHostName().c_str() : "",
                  host ? host->getPort() : 0, long(runId.getRunId()), long(runId.getGroupNum()),
                  long(runId.getComparePairNum()));
    agent_.setSessionName(prefix, side_ == 0 ? "_source" : "_target");

    const SessionParams::NskSettings settings = workItem_.getSessionParams().getCoosNskSettings(side_ == 0);
    if (settings.cpu != 0)
        agent_.setCpu(settings.cpu);
    if (settings.priority != 0)
        agent_.setPriority(settings.priority);
    if (!settings.processName.empty())
        agent_.setProcessName(settings.processName.c_str());
    if (settings.agentPort != 0)
        agent_.setStaticPort(settings.agentPort);
    agent_.setFetchBatchSize(std::atoi(connection_.getAttribute(QVConnection::COOSFetchBatchSize).c_str()));
    agent_.setTrace(workItem_.getRunOptions().isTraceAgentCOOS());
    const ServerConfig* config = ServerConfig::getInstance();
    agent_.setDebug(config && config->isTraceOn(ServerConfig::TRACE_COOS_AGENT_DEBUG));

    const RWDateTime now = RWDateTime::now();
    workItem_.getReport().printf("Starting  Korvagt session for %s COOS at %04d-%02d-%02d %02d:%02d:%02d.\n",
                                 sideName_.c_str(), now.year(), now.month(), now.dayOfMonth(), now.hour(), now.minute(),
                                 now.second());
    Logger::log(logger, Logger::Info, 0,
                "COOSAgentImp::connect(side=%s) ((threadId=%lu), runId=(%d, %d, %d)) Starting agent (0x%016lx)",
                sideName_.c_str(), static_cast<unsigned long>(rwThreadId().hash()), int(runId.getRunId()),
                int(runId.getGroupNum()), int(runId.getComparePairNum()),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));

    if (!agent_.start()) {
        fail("Could not start Korvagt for %s COOS. Agent error (%d), (%s)\n", sideName_.c_str(),
             agent_.getLastRemoteError(), agentErrorText().c_str());
        return false;
    }
    started_ = true;
    sendRoom_ = agent_.reserveSendRoom(kSendRoom);
    if (!agent_.startSession(workItem_.agentRequest(), side_)) {
        fail("Could not get session info from Korvagt for %s COOS. Agent error (%d), (%s)\n", sideName_.c_str(),
             agent_.getLastRemoteError(), agentErrorText().c_str());
        return false;
    }
    // The password as the row-hash agents send it: with "@" and the instance
    // name when the connection has one, so both read the same instance.
    const std::string user = connection_.getAttribute(QVConnection::Username);
    if (!agent_.logon(user.c_str(), RHSAgent::logonPassword(connection_).c_str(), side_ == 0)) {
        fail("Korvagt DB logon failed for %s COOS. Agent error (%d), (%s)\n", sideName_.c_str(),
             agent_.getLastRemoteError(), agentErrorText().c_str());
        return false;
    }
    workItem_.getReport().writeAgentInfo("COOS " + sideName_, agent_.getAgentInfo());
    return true;
}

bool COOSAgentImp::prepare()
{
    std::unique_ptr<MetaResult> metadata = agent_.getTableMetadata(workItem_.agentRequest(), side_);
    if (!metadata) {
        failRequest("Could not get table definition from Korvagt for %s COOS. Agent error (%d), (%s)\n",
                    "Empty table definition from Korvagt for %s COOS.\n");
        return false;
    }
    if (!metadata->getTableInfo(table_, false)) {
        fail("Could not parse table definition from Korvagt for %s COOS.\n", sideName_.c_str());
        return false;
    }
    table_.setSource(side_ == 0);
    table_.load(side_ == 0, workItem_.getComparePair());
    if (!agent_.initLookup(workItem_.agentRequest(), side_)) {
        failRequest("Could not execute initial lookup query from Korvagt for %s COOS. Agent error (%d), (%s)\n",
                    "Empty initial lookup result from Korvagt for %s COOS.\n");
        return false;
    }
    // From here on only checks go out: a thread of this side packs and
    // writes them while the step reads the answers.
    asyncSend_ = agent_.startCheckSender();
    return true;
}

void COOSAgentImp::sendCheck(const OOSRec& record)
{
    // The caller keeps at most kMaxPending in flight; a check past that would
    // have no place for its answer.
    if (pendingCount_ == kMaxPending)
        std::abort();
    const uint64_t number = asyncSend_ ? agent_.nextCheckRowOosNumber() : 0;
    const bool failed = !agent_.sendCheckRowOos(record);
    const size_t slot = size_t((pendingFirst_ + pendingCount_) % kMaxPending);
    sendFailed_[slot] = failed;
    checkNumber_[slot] = number;
    sendBroken_ = sendBroken_ || failed;
    ++pendingCount_;
    if (!failed)
        ++unflushed_;
    // The sender thread starts on a group of checks while the step queues
    // the next ones.
    if (asyncSend_ && unflushed_ >= kHandOver)
        flush();
}

void COOSAgentImp::flush()
{
    if (unflushed_ == 0)
        return;
    const int queued = unflushed_;
    unflushed_ = 0;
    if (agent_.flushCheckRowOos())
        return;
    // None of them reached the agent: each is answered as a failed send.
    int marked = 0;
    for (int i = pendingCount_ - 1; i >= 0 && marked < queued; --i) {
        bool& failed = sendFailed_[size_t((pendingFirst_ + i) % kMaxPending)];
        marked += failed ? 0 : 1;
        failed = true;
    }
    sendBroken_ = true;
}

COOSReply COOSAgentImp::receiveCheck()
{
    flush();
    bool sendFailed = pendingCount_ > 0 && sendFailed_[size_t(pendingFirst_)];
    const uint64_t number = checkNumber_[size_t(pendingFirst_)];
    if (pendingCount_ > 0) {
        pendingFirst_ = (pendingFirst_ + 1) % kMaxPending;
        --pendingCount_;
        // The sender's write of the check must be over before its answer
        // can come. A cancellation ends the receive below as it ends a wait.
        if (!sendFailed && asyncSend_ && agent_.waitCheckRowOosSent(number) == kNotSent) {
            sendFailed = true;
            sendBroken_ = true;
        }
    }
    // A failed send is never answered: its message is the one an empty
    // answer gets.
    const unsigned char* payload = nullptr;
    int32_t length = 0;
    if (sendFailed || !agent_.receiveCheckRowOos(&payload, &length)) {
        if (sendFailed) {
            fail("Empty check-row-oos result from Korvagt for %s COOS.\n", sideName_.c_str());
        } else {
            receiveBroken_ = receiveBroken_ || agent_.getLastError() == RHSErrorIpcRead;
            failRequest("Could not execute rqst-check-row-oos from Korvagt for %s COOS. Agent error (%d), (%s)\n",
                        "Empty check-row-oos result from Korvagt for %s COOS.\n");
        }
        return COOSReply(new COOSReplyImp());
    }
    // One body serves the answers while the step holds none of them: no
    // allocation per answer.
    if (!replyBody_ || replyBody_->references() != 1) {
        replyBody_ = new COOSReplyImp(payload, length);
        reply_ = COOSReply(replyBody_);
    } else {
        replyBody_->assign(payload, length);
    }
    const COOSReply reply = reply_;
    if (reply->isMalformed())
        fail("Malformed check-row-oos result from Korvagt for %s COOS.\n", sideName_.c_str());
    return reply;
}

void COOSAgentImp::discardCheck()
{
    if (pendingCount_ == 0)
        return;
    flush();
    const bool sendFailed = sendFailed_[size_t(pendingFirst_)];
    const uint64_t number = checkNumber_[size_t(pendingFirst_)];
    pendingFirst_ = (pendingFirst_ + 1) % kMaxPending;
    --pendingCount_;
    if (sendFailed || receiveBroken_)
        return;
    if (asyncSend_ && agent_.waitCheckRowOosSent(number) == kNotSent) {
        sendBroken_ = true;
        return;
    }
    const unsigned char* payload = nullptr;
    int32_t length = 0;
    if (!agent_.receiveCheckRowOos(&payload, &length) && agent_.getLastError() == RHSErrorIpcRead)
        receiveBroken_ = true;
}
