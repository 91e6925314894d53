// The agent's start, its exchanges and the checks of every reply.
#include "app/korvessa2_0/agent/channel/RHSAgentImp.h"

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "app/korvessa2_0/agent/channel/AgentTraceText.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/engine/OOSRec.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/ServingThreadLoan.h"
#include "qvlib/qvnet/ipc.h"

namespace {

// Fixed texts for lastErrorMessage; the details of each failure go into the remote code and text
// beside them.
const char kCannotStart[] = "Cannot start agent";
const char kRemoteError[] = "Agent replied with error code";
const char kReadFailed[] = "Failure receiving command from the agent";
const char kWriteFailed[] = "Failure sending command to the agent";
const char kMalformed[] = "Agent reply is malformed";
const char kUnexpected[] = "Unexpected contents in agent reply";
const char kDbmsCheck[] = "Agent DBMS type check failed.";
// An agent's reply of code 0 and nothing else, with its NUL.
const char kPlainSuccess[] = "<IPC code=\"0\"/>";

// Tries of channel.connect in one start; only a result of 2 leads to another try.
const int kConnectAttempts = 4;
// A hangup is a courtesy to an agent that is ending anyway: its answer is
// awaited at most this long (hundredths of a second), so that a silent agent
// cannot hold the end of a pair for the whole reply time-out.
const int32_t kHangupReplyTimeout = 200;
// Pause between two connect tries that answered 2; the start waits it out under the manager's
// exclusive access.
const int kAddressInUseWaitSeconds = 10;
// Upper bound on the whole start-options text; a piece that would push it past this is left out
// whole, not cut.
const size_t kStartOptionsMax = 1023;
// Longest single option piece; vsnprintf cuts longer pieces to this many characters.
const size_t kStartOptionMax = 119;

// Kind 0 gives "rh", 1 gives "coos", and every other value gives "meta"; the name ends generated
// session names.
const char* kindName(int kind)
{
    switch (kind) {
    case 0:
        return "rh";
    case 1:
        return "coos";
    default:
        return "meta";
    }
}

// False when there is no ServerConfig instance, so tracing stays off before the configuration
// exists.
bool configTraceOn(uint32_t mask)
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(mask);
}

// The object's address as an integer, so that log lines can tell the agents apart.
uintptr_t address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// The type attribute of a request text ("rqst-get-next-block"), empty when
// it has none near its start.
std::string requestType(const char* text, int32_t length)
{
    // Only the first 200 characters are searched, and a negative length searches nothing; for
    // `<IPC type="rqst-get-next-block" ...>` the answer is rqst-get-next-block.
    const std::string head(text, size_t(length < 200 ? (length > 0 ? length : 0) : 200));
    const size_t at = head.find("type=\"");
    if (at == std::string::npos)
        return std::string();
    const size_t end = head.find('"', at + 6);
    return end == std::string::npos ? std::string() : head.substr(at + 6, end - at - 6);
}

// The format attribute lets the compiler check each call's arguments against its format.
void appendOption(std::string& options, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendOption(std::string& options, const char* format, ...)
{
    char piece[kStartOptionMax + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // Example: with 1000 characters already held, a 30-character "NAME\t$...\t" piece is dropped
    // and the earlier options stay as they were.
    if (options.size() + std::strlen(piece) <= kStartOptionsMax)
        options += piece;
}

// Writes the low `bytes` bytes of value, most significant first: 0x01020304 with bytes 2 gives
// 0x03 0x04.
void putBigEndian(unsigned char* p, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = uint8_t(value);
}

} // namespace

// The companion comes from a table keyed by the manager, so every agent of one manager shares it.
// The reply time-out, in hundredths of a second, is read once from KORVESSA_AGENT_REPLY_TIMEOUT.
RHSAgentImp::RHSAgentImp(int kind, const QVMgr& manager)
    : kind(kind), manager(manager), companion(RHSAgentSyncTable::get(manager)),
      replyTimeout_(agentReplyTimeout(std::getenv("KORVESSA_AGENT_REPLY_TIMEOUT")))
{ }

RHSAgentImp::~RHSAgentImp()
{
    // Ends a started agent, stopping any check sender first, before the sender object is dropped.
    hangup();
    sender_.reset();
}

bool RHSAgentImp::traceOn() const
{
    return configTraceOn(ServerConfig::TRACE_AGENT_XML);
}

void RHSAgentImp::setError(RHSError error, const char* message)
{
    lastError = error;
    // A null message is stored as "", so getLastErrorMessage never answers null.
    lastErrorMessage = message ? message : "";
}

void RHSAgentImp::setRemoteError(int code, const std::string& message)
{
    lastRemoteError = code;
    lastRemoteErrorMessage = message;
}

void RHSAgentImp::clearErrors()
{
    setError(RHSErrorNone, nullptr);
    setRemoteError(0, std::string());
}

bool RHSAgentImp::start()
{
    // A meta agent takes trace and debug from the server configuration on every call, even when it
    // is already started, and this overrides setTrace and setDebug.
    if (kind == RHSAgent::KindMeta) {
        trace = configTraceOn(ServerConfig::TRACE_META_AGENT);
        debug = configTraceOn(ServerConfig::TRACE_META_AGENT_DEBUG);
    }
    if (started)
        return true;

    // A TAB or control character would add fields to the manager's request.
    if (!isStartFieldText(processName)) {
        setRemoteError(0, "The process name holds a TAB or a control character");
        setError(RHSErrorRemote, kCannotStart);
        return false;
    }

    // A fresh channel for each start, so nothing from an earlier connection carries over.
    channel = QVIpc();
    channel.setHost(manager.getHost().c_str());
    channel.setManagerPort(manager.getPort());
    channel.setCompression(true);
    channel.setClientMode(true);
    channel.setRequesterName("KORVESSA");
    channel.setProgramName("KORVAGT");

    std::string sessionName;
    // With prefix "run7" and suffix "_source", an rh agent is named run7__source_rh. A suffix
    // without a prefix is ignored and the companion generates the name.
    if (hasPrefix && hasSuffix)
        sessionName = prefix + "_" + suffix + "_" + kindName(kind);
    else if (hasPrefix)
        sessionName = prefix + "_" + kindName(kind);
    else
        sessionName = companion.makeSessionName();

    // Each flag adds its word between blanks, so both give "korvessafile NAME trace  debugme ".
    std::string commandLine = "korvessafile " + sessionName;
    if (trace)
        commandLine += " trace ";
    if (debug)
        commandLine += " debugme ";

    std::string options;
    // Fields are TAB-separated, for example "CPU\t2\tPRI\t5\tNAME\t$proc\t". The process name gets
    // a leading '$' unless it has one.
    if (cpu != -1)
        appendOption(options, "CPU\t%d\t", cpu);
    if (priority != 0)
        appendOption(options, "PRI\t%d\t", priority);
    if (!processName.empty())
        appendOption(options, "NAME\t%s%s\t", processName[0] == '$' ? "" : "$", processName.c_str());
    if (!options.empty())
        channel.setStartOptions(options.c_str());

    // Once the companion knows the manager gives out its own port, every later agent of that
    // manager is started on that port.
    int port = staticPort;
    if (companion.isStaticPort())
        port = manager.getPort();
    if (port != 0)
        channel.setAgentPort(uint16_t(port));
    channel.setStartParams(commandLine.c_str());

    if (traceOn()) {
        Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") starting with command line: %s", address(this),
                    commandLine.c_str());
        if (!options.empty())
            Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") startup options: %s", address(this),
                        options.c_str());
        if (port != 0)
            Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") static port: %d", address(this), port);
    }

    // Cleared for the new connection, so a later hangup asks the agent rather than just closing.
    broken_ = false;
    int result;
    {
        // Waiting for the manager's exclusive access and for the manager
        // itself may last long: a serving thread lends its place meanwhile.
        ServingThreadLoan loan;
        RHSAgentSync::AccessGuard access(companion, this);
        // The loop runs at least once, so result is always set when the loop ends. Any result
        // other than 2 ends the tries at once.
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            result = channel.connect(manager);
            if (result != 2)
                break;
            std::this_thread::sleep_for(std::chrono::seconds(kAddressInUseWaitSeconds));
        }
    }

    // A result of 3 is reported as the DBMS type check; any other failure as "Cannot start agent".
    // The channel's error kind and text become the remote code and text.
    if (result != 0) {
        setRemoteError(channel.getErrorKind(), channel.getWholeErrorText());
        setError(result == 3 ? RHSErrorDbmsTypeCheck : RHSErrorRemote, result == 3 ? kDbmsCheck : kCannotStart);
        return false;
    }
    // An agent that came up on the manager's own port marks the companion, which changes where
    // later starts of this manager connect.
    if (!companion.isStaticPort() && channel.getAgentPort() == manager.getPort())
        companion.setStaticPort(true);
    started = true;
    everStarted_ = true;
    // A successful start leaves no error from an earlier failed start.
    clearErrors();
    Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") started on port %d, socket %d", address(this),
                int(channel.getAgentPort()), channel.getSocket());
    return true;
}

bool RHSAgentImp::sendLocked(int32_t textLength, bool queued)
{
    if (traceOn()) {
        // The trace shows only the text part, up to textLength, with password attributes masked.
        std::string text = maskPasswordAttributes(requestBuffer_.data, textLength);
        Logger::log(logger, Logger::Info, 0, "XML AGENT TRACE (SEND, 0x%016" PRIxPTR "): %.*s", address(this),
                    int(text.size()), text.c_str());
    }
    // everStarted_ stays true after a hangup, so only an agent that was never started is turned
    // away here.
    if (!everStarted_) {
        requestBuffer_.length = 0;
        setRemoteError(0, "The agent was never started");
        setError(RHSErrorIpcWrite, kWriteFailed);
        return false;
    }
    // A queued request is a row check, whose type is known.
    static const char kCheckType[] = "rqst-check-row-oos";
    // awaiting_ names the reply waited for in read-failure texts. A queued check assigns it only
    // when it differs, because checks come in long runs.
    if (!queued)
        awaiting_ = requestType(requestBuffer_.data, textLength);
    else if (awaiting_ != kCheckType)
        awaiting_ = kCheckType;
    // With a running sender the packed check goes to the sender thread. The buffer is emptied on
    // success and on failure alike.
    if (queued && sender_ && sender_->isRunning()) {
        const bool added = sender_->add(requestBuffer_.data, requestBuffer_.length);
        requestBuffer_.length = 0;
        if (!added) {
            setRemoteError(0, "No room to queue a message");
            setError(RHSErrorIpcWrite, kWriteFailed);
            return false;
        }
        return true;
    }
    // The whole buffer is written: the text, its NUL and any binary body. A queued check waits in
    // the channel until a flush or a send.
    if (!(queued ? channel.queue(requestBuffer_.data, requestBuffer_.length)
                 : channel.send(requestBuffer_.data, requestBuffer_.length))) {
        requestBuffer_.length = 0;
        // A failed write marks the channel broken, so a later hangup closes it instead of waiting
        // for a reply.
        broken_ = true;
        setRemoteError(channel.getErrorKind(), channel.getWholeErrorText());
        setError(RHSErrorIpcWrite, kWriteFailed);
        return false;
    }
    requestBuffer_.length = 0;
    return true;
}

bool RHSAgentImp::receiveFrameLocked()
{
    // During a hangup the wait is the shorter of the reply time-out and two seconds.
    const int32_t timeout = hangingUp_ && replyTimeout_ > kHangupReplyTimeout ? kHangupReplyTimeout : replyTimeout_;
    if (!channel.receive(timeout)) {
        // A failed read also breaks the channel, because the frame still in flight would be taken
        // as the next reply.
        broken_ = true;
        setRemoteError(channel.getErrorKind(), readFailureText());
        setError(RHSErrorIpcRead, kReadFailed);
        return false;
    }
    return true;
}

std::string RHSAgentImp::readFailureText() const
{
    const std::string where = manager.getHost() + ":" + std::to_string(channel.getAgentPort());
    const std::string awaited = awaiting_.empty() ? "a reply" : "the reply to " + awaiting_;
    char text[400];
    // The time-out is shown in whole seconds: 6000 hundredths reads "within 60 s".
    if (channel.getErrorKind() == IPC_ERR_TIMEOUT)
        std::snprintf(text, sizeof text, "%s (agent %s sent no complete reply within %d s, awaiting %s)",
                      channel.getErrorText(), where.c_str(), int(replyTimeout_ / 100), awaited.c_str());
    else
        std::snprintf(text, sizeof text, "%s (agent %s, awaiting %s)", channel.getErrorText(), where.c_str(),
                      awaited.c_str());
    return text;
}

bool RHSAgentImp::receiveLocked(IpcXml& reply, const unsigned char** payload, int32_t* payloadLength)
{
    return receiveFrameLocked() && parseFrameLocked(reply, payload, payloadLength);
}

bool RHSAgentImp::parseFrameLocked(IpcXml& reply, const unsigned char** payload, int32_t* payloadLength)
{
    // The text ends at its NUL, which must lie inside the frame.
    const DYNBUF& frame = channel.reply();
    // A null or non-positive frame counts as length 0, which finds no NUL and is reported as
    // malformed.
    const int32_t frameLength = frame.data && frame.length > 0 ? frame.length : 0;
    const char* nul =
        frameLength ? static_cast<const char*>(std::memchr(frame.data, '\0', size_t(frameLength))) : nullptr;
    const int32_t replyTextLength = nul ? int32_t(nul - frame.data) : frameLength;
    if (traceOn())
        Logger::log(logger, Logger::Info, 0, "XML AGENT TRACE (RECV, 0x%016" PRIxPTR "): %.*s", address(this),
                    int(replyTextLength), frameLength ? frame.data : "");
    // Traced first so that a malformed reply still appears in the log.
    if (!nul || !reply.parseBuffer(frame)) {
        setRemoteError(0, std::string());
        setError(RHSErrorMessageMalformed, kMalformed);
        return false;
    }
    // The binary part starts just past the NUL: a 40-byte frame with its NUL at offset 30 gives 9
    // bytes from offset 31. A NUL in the last byte gives length 0.
    if (payload) {
        *payload = reinterpret_cast<const unsigned char*>(frame.data) + replyTextLength + 1;
        *payloadLength = frameLength - (replyTextLength + 1);
    }
    // Only the error kind is cleared; the remote code and text stay as they were.
    lastError = RHSErrorNone;
    return true;
}

std::unique_ptr<MetaResult> RHSAgentImp::checkReply(IpcXml& reply, int replyKind)
{
    // Three checks in turn: the error attributes must be readable, the code must be 0, and, unless
    // replyKind is KindNone, the reply must hold that kind.
    std::unique_ptr<MetaResult> result(new MetaResult(reply));
    if (!result->setError()) {
        setRemoteError(0, std::string());
        setError(RHSErrorMessageMalformed, kMalformed);
        return nullptr;
    }
    if (result->getErrorCode() != 0) {
        setRemoteError(result->getErrorCode(), result->getErrorMessage());
        setError(RHSErrorRemote, kRemoteError);
        return nullptr;
    }
    if (replyKind != MetaResult::KindNone && !result->selectKind(replyKind)) {
        setRemoteError(0, std::string());
        setError(RHSErrorMessageContents, kUnexpected);
        return nullptr;
    }
    return result;
}

std::unique_ptr<MetaResult> RHSAgentImp::request(IpcXml& document, int replyKind, bool withPayload)
{
    IpcXml reply;
    const unsigned char* payload = nullptr;
    int32_t payloadLength = 0;
    {
        // The lock covers only serializing, sending and receiving. The reply is checked after the
        // lock is released, while its binary part still points into the channel's receive buffer.
        RWMutexLock::LockGuard exchange(requestLock_);
        requestBuffer_.length = 0;
        if (!document.serialize(requestBuffer_, 0)) {
            setRemoteError(0, std::string());
            setError(RHSErrorIpcWrite, kWriteFailed);
            return nullptr;
        }
        // The length given excludes the serialized NUL; it only sets the trace and the awaited
        // request type.
        if (!sendLocked(requestBuffer_.length - 1) ||
            !receiveLocked(reply, withPayload ? &payload : nullptr, &payloadLength))
            return nullptr;
    }
    // Clears earlier remote text, so a successful binary reply leaves none behind.
    if (withPayload)
        setRemoteError(0, std::string());
    std::unique_ptr<MetaResult> result = checkReply(reply, replyKind);
    if (result && withPayload)
        result->setPayload(payload, payloadLength);
    return result;
}

bool RHSAgentImp::sendWithRecord(const OOSRec& record)
{
    // The rows are read in place: a check is sent for every record.
    const OOSRowBytes source = record.getRowBytes(true);
    const OOSRowBytes target = record.getRowBytes(false);
    const int32_t sourceLength = source.length > 0 && source.data ? source.length : 0;
    const int32_t targetLength = target.length > 0 && target.data ? target.length : 0;
    // The body is 10 bytes of fields plus 5 bytes and the rows for each non-empty side: 100 source
    // bytes and no target give 10 + 105 = 115.
    const int64_t wholeBody =
        10 + (sourceLength ? 5 + int64_t(sourceLength) : 0) + (targetLength ? 5 + int64_t(targetLength) : 0);
    // The 64-bit sum and the limit at half of INT32_MAX keep the buffer sizes computed below from
    // overflowing.
    if (wholeBody > INT32_MAX / 2) {
        setRemoteError(0, "The record's rows are too long to send");
        setError(RHSErrorIpcWrite, kWriteFailed);
        return false;
    }
    const int32_t bodyLength = int32_t(wholeBody);

    RWMutexLock::LockGuard exchange(requestLock_);
    // The request's text never changes: it is built once.
    if (checkRowText_.empty()) {
        IpcXml document;
        document.buildCheckRowOos();
        requestBuffer_.length = 0;
        if (!document.serialize(requestBuffer_, 0)) {
            requestBuffer_.length = 0;
            setRemoteError(0, std::string());
            setError(RHSErrorIpcWrite, kWriteFailed);
            return false;
        }
        checkRowText_.assign(requestBuffer_.data, size_t(requestBuffer_.length));
    }
    const int32_t textLength = int32_t(checkRowText_.size()) - 1;
    requestBuffer_.length = 0;
    // Head: 4-byte body length, then optype, status and reserved in 2 bytes each, then the low 32
    // bits of the time.
    unsigned char head[14];
    putBigEndian(head, uint32_t(bodyLength), 4);
    putBigEndian(head + 4, uint32_t(record.getOptype()), 2);
    putBigEndian(head + 6, uint32_t(record.getStatus()), 2);
    putBigEndian(head + 8, uint32_t(record.getReserved()), 2);
    putBigEndian(head + 10, uint32_t(uint64_t(record.getTime())), 4);
    // Reserving the whole frame first lets the appends below go into one allocation.
    bool appended = DYNBUF_reserve(&requestBuffer_, textLength + 1 + 4 + bodyLength) &&
                    DYNBUF_append(&requestBuffer_, checkRowText_.data(), textLength + 1) >= 0 &&
                    DYNBUF_append(&requestBuffer_, head, sizeof head) >= 0;
    struct Side {
        char tag;
        const char* data;
        int32_t length;
    } sides[] = {{'S', source.data, sourceLength}, {'T', target.data, targetLength}};
    // Source rows go first with tag 'S', then target rows with tag 'T', each behind a 4-byte
    // length.
    for (const Side& side : sides) {
        if (side.length == 0)
            continue;
        unsigned char block[5];
        block[0] = uint8_t(side.tag);
        putBigEndian(block + 1, uint32_t(side.length), 4);
        appended = appended && DYNBUF_append(&requestBuffer_, block, sizeof block) >= 0 &&
                   DYNBUF_append(&requestBuffer_, side.data, side.length) >= 0;
    }
    // A failed reserve or append drops the partly built frame, so the next request starts from an
    // empty buffer.
    if (!appended) {
        requestBuffer_.length = 0;
        setRemoteError(0, "No room for the record's rows");
        setError(RHSErrorIpcWrite, kWriteFailed);
        return false;
    }
    return sendLocked(textLength, true);
}

bool RHSAgentImp::flushChecks()
{
    RWMutexLock::LockGuard exchange(requestLock_);
    // With a running sender the flush only hands over the queued checks and answers true; write
    // failures show later in waitCheckRowOosSent and checkRowOosSendFailed.
    if (sender_ && sender_->isRunning()) {
        sender_->flush();
        return true;
    }
    if (channel.flush())
        return true;
    // A failed flush breaks the channel: none of the queued checks can be answered.
    broken_ = true;
    setRemoteError(channel.getErrorKind(), channel.getWholeErrorText());
    setError(RHSErrorIpcWrite, kWriteFailed);
    return false;
}

bool RHSAgentImp::startCheckSender()
{
    RWMutexLock::LockGuard exchange(requestLock_);
    // Not started answers false; a second call keeps the existing sender and tells whether it
    // runs.
    if (!started || sender_)
        return sender_ && sender_->isRunning();
    sender_.reset(new CheckSender(channel));
    if (sender_->start())
        return true;
    // A sender that could not start is dropped, so sendLocked and flushChecks fall back to the
    // channel.
    sender_.reset();
    return false;
}

uint64_t RHSAgentImp::nextCheckNumber() const
{
    // Without a sender the numbering stays at 0.
    return sender_ ? sender_->getAdded() : 0;
}

int RHSAgentImp::waitCheckSent(uint64_t number)
{
    // Without a sender the checks were written by the flush itself, so the wait answers Written at
    // once.
    return sender_ ? sender_->waitSent(number) : CheckSender::Written;
}

bool RHSAgentImp::checkSendFailed() const
{
    return sender_ && sender_->hasFailed();
}

void RHSAgentImp::stopCheckSender()
{
    if (!sender_)
        return;
    sender_->stop();
    // A sender that is not in step leaves the channel broken, so the hangup closes it instead of
    // sending a request.
    if (!sender_->isInStep())
        broken_ = true;
}

bool RHSAgentImp::sendOwingReply(IpcXml& document)
{
    RWMutexLock::LockGuard exchange(requestLock_);
    requestBuffer_.length = 0;
    if (!document.serialize(requestBuffer_, 0)) {
        setRemoteError(0, std::string());
        setError(RHSErrorIpcWrite, kWriteFailed);
        return false;
    }
    if (!sendLocked(requestBuffer_.length - 1))
        return false;
    // Marks a reply as owed, so a hangup before the receive closes the connection instead of
    // sending.
    replyOwed_ = true;
    return true;
}

std::unique_ptr<MetaResult> RHSAgentImp::receiveWithPayload()
{
    IpcXml reply;
    const unsigned char* payload = nullptr;
    int32_t payloadLength = 0;
    {
        RWMutexLock::LockGuard exchange(requestLock_);
        // A failed read leaves the channel broken: nothing is owed any more
        // that a hangup could wait for.
        replyOwed_ = false;
        if (!receiveLocked(reply, &payload, &payloadLength))
            return nullptr;
    }
    std::unique_ptr<MetaResult> result = checkReply(reply, MetaResult::KindNone);
    if (result)
        result->setPayload(payload, payloadLength);
    return result;
}

bool RHSAgentImp::receiveCheckAnswer(const unsigned char** payload, int32_t* payloadLength)
{
    std::optional<IpcXml> reply;
    {
        RWMutexLock::LockGuard exchange(requestLock_);
        if (!receiveFrameLocked())
            return false;
        // A check's answer is nearly always the plain success text: it needs
        // no document. Any other text is parsed and checked as every reply.
        const DYNBUF& frame = channel.reply();
        // The size includes the NUL, so a frame of 20 bytes that starts with the plain text has a
        // 4-byte answer after it.
        const int32_t plainLength = int32_t(sizeof kPlainSuccess);
        if (frame.data && frame.length >= plainLength &&
            std::memcmp(frame.data, kPlainSuccess, sizeof kPlainSuccess) == 0) {
            if (traceOn())
                Logger::log(logger, Logger::Info, 0, "XML AGENT TRACE (RECV, 0x%016" PRIxPTR "): %s", address(this),
                            kPlainSuccess);
            *payload = reinterpret_cast<const unsigned char*>(frame.data) + plainLength;
            *payloadLength = frame.length - plainLength;
            // The fast path clears only the error kind, as parseFrameLocked does.
            lastError = RHSErrorNone;
            return true;
        }
        // Parsed inside the lock while the frame is current, then checked outside it; only the
        // success of the check is answered.
        reply.emplace();
        if (!parseFrameLocked(*reply, payload, payloadLength))
            return false;
    }
    return checkReply(*reply, MetaResult::KindNone) != nullptr;
}

bool RHSAgentImp::logonRequest(const char* user, const char* password, bool isSource)
{
    IpcXml document;
    // The logon carries the channel's host, manager port and fetch batch size.
    document.buildLogon(user, password, isSource, channel.getHost(), channel.getManagerPort(), fetchBatchSize);
    std::unique_ptr<MetaResult> result = request(document, MetaResult::KindNone, false);
    if (!result)
        return false;
    // The logon succeeds even without an agent-info part; agentInfo then keeps its earlier
    // contents.
    if (result->selectKind(MetaResult::KindAgentInfo))
        result->getAgentInfo(agentInfo);
    return true;
}

bool RHSAgentImp::getTypeInfo(QVConnectionDatatypes& datatypes)
{
    IpcXml document;
    document.buildTypeInfo();
    std::unique_ptr<MetaResult> result = request(document, MetaResult::KindTypeInfo, false);
    if (!result)
        return false;
    // The companion fills the catalogue from the reply; a reply it cannot read gives
    // RHSErrorDatatypeInfo.
    if (!companion.takeDatatypes(*result, datatypes)) {
        setRemoteError(0, std::string());
        setError(RHSErrorDatatypeInfo, "Could to read datatypes info");
        return false;
    }
    return true;
}

void RHSAgentImp::hangup()
{
    // Nothing happens when the agent is not started, so the destructor's call after an explicit
    // hangup does nothing.
    if (!started)
        return;
    // The hangup is sent on this thread: the check sender ends first.
    stopCheckSender();
    // Taken before the channel may be replaced, so that the log names the socket that was used.
    const int socket = channel.getSocket();
    if (broken_ || replyOwed_) {
        channel = QVIpc(); // closes the connection: the agent ends when it sees the close
        replyOwed_ = false;
    } else {
        IpcXml document;
        document.buildHangup();
        hangingUp_ = true;
        // The reply waits at most the hangup time-out and its result is ignored; the agent counts
        // as stopped either way.
        request(document, MetaResult::KindNone, false);
        hangingUp_ = false;
    }
    Logger::log(logger, Logger::Info, 0, "Agent (0x%016" PRIxPTR ") stopped on socket %d", address(this), socket);
    started = false;
}

void RHSAgentImp::dump()
{
    // Logs the manager, the flags and the four error fields, one per line.
    const char* const line = "======================================";
    Logger::log(logger, Logger::Info, 0, "%s", line);
    Logger::log(logger, Logger::Info, 0, "RHS Agent");
    Logger::log(logger, Logger::Info, 0, "\tManager name:          %s", manager.getHost().c_str());
    Logger::log(logger, Logger::Info, 0, "\tManager port:          %d", int(manager.getPort()));
    Logger::log(logger, Logger::Info, 0, "\tdebug:                 %s", debug ? "true" : "false");
    Logger::log(logger, Logger::Info, 0, "\ttrace:                 %s", trace ? "true" : "false");
    Logger::log(logger, Logger::Info, 0, "\tstarted:               %s", started ? "true" : "false");
    Logger::log(logger, Logger::Info, 0, "\tlastError:             %s", rhsErrorName(lastError));
    Logger::log(logger, Logger::Info, 0, "\tlastErrorMessage:      %s", lastErrorMessage.c_str());
    Logger::log(logger, Logger::Info, 0, "\tlastRemoteError:       %d", lastRemoteError);
    Logger::log(logger, Logger::Info, 0, "\tlastRemoteErrorMessage:%s", lastRemoteErrorMessage.c_str());
}
