/*
 * Reads one side's row hashes from a remote agent and writes them, block by block, into a queue
 * that the merge reads through a row cursor. RHS_DBSort wraps RHS_DBSortImp. connect opens an
 * agent session and logs on. start fetches and checks the table metadata and releases the reader
 * thread, which runs the row-hash query and pulls blocks in readBlocks until the end block. stop
 * and cancel share the stop flag, the queue and the delta-skip decision with the reader. When
 * delta processing may leave out unchanged partitions, both sides' readers agree through that
 * decision whether rows stay out or each side reads whole in a fresh session.
 */
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "app/korvessa2_0/compare/rowhash/DeltaLeftOut.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSortImp.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/host/HostInfo.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadId.h"

namespace {

// Error text used when a block's length-prefixed row framing does not add up to the payload length
// (countRows returns -1).
constexpr const char* kMalformedBlock = "Malformed row-hash block from agent";
// The agent's answer to a next-block request that has no block yet.
constexpr int kAgentNoBlockYet = 70;

// Tracing is off when no server configuration instance exists.
bool traceOn(uint32_t mask)
{
    const ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(mask);
}

// Uses the server's clock, falling back to wall-clock seconds when no server instance exists;
// statsDue and askEarly measure their intervals with it.
int64_t serverNow()
{
    const KorvessaServer* server = KorvessaServer::getInstance();
    return server ? server->now() : int64_t(time(nullptr));
}

// localtime_r is the reentrant form, which matters because both sides' readers and the caller's
// thread format report times.
struct tm localNow()
{
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local;
}

} // namespace

// Side 0 takes the source connection and table name, any other side the target's. rows_, manager_
// and agent_ are built from members initialized before them, so their declaration order in the
// class must keep that order.
RHS_DBSortImp::RHS_DBSortImp(int side, const PairRunContext& workItem)
    : RHSImp("RHS_DBSort", "reader", side, workItem),
      connection_(side == 0 ? workItem.getSrcConnection() : workItem.getTargConnection()),
      queue_(getName() + "::rowhash_queue", QBuffer::kCapacity), rows_(queue_), manager_(connection_),
      agent_(RHSAgent::KindRowHash, manager_), tableInfo_(side == 0 ? workItem.getComparePair().getSrcTableName()
                                                                    : workItem.getComparePair().getTargTableName()),
      checkKeyOrder_(true)
{
    init();
}

// Same as the first constructor, but the reader writes into the caller's queue, so the queue can
// outlive this stream.
RHS_DBSortImp::RHS_DBSortImp(int side, const QBuffer& queue, const PairRunContext& workItem)
    : RHSImp("RHS_DBSort", "reader", side, workItem),
      connection_(side == 0 ? workItem.getSrcConnection() : workItem.getTargConnection()), queue_(queue), rows_(queue_),
      manager_(connection_), agent_(RHSAgent::KindRowHash, manager_),
      tableInfo_(side == 0 ? workItem.getComparePair().getSrcTableName() : workItem.getComparePair().getTargTableName())
{
    init();
}

void RHS_DBSortImp::init()
{
    deltaDecision_ = DeltaSkipDecision::forOneSide(getSide());
    // Without a server instance the reader thread keeps a default attribute.
    if (const KorvessaServer* server = KorvessaServer::getInstance())
        threadAttribute_ = server->makeThreadAttribute(KorvessaServer::RowHashReader);
    const SessionParams& params = getWorkItem().getSessionParams();
    const int32_t minutes = params.getInitReportIntervalMinutes();
    const int32_t seconds = params.getInitReportIntervalSeconds();
    // Minutes and seconds combine, so 1 minute and 30 seconds gives a 90-second statistics
    // interval; with both at 0 the time interval is left as it was.
    if (minutes > 0 || seconds > 0)
        statsIntervalSeconds_ = minutes * 60 + seconds;
    if (params.getInitReportIntervalRecords() > 0)
        statsIntervalRows_ = uint64_t(params.getInitReportIntervalRecords());
    // The hook captures this, which is why the destructor clears it before the object goes away.
    queue_.setFullCallback(RWFunctor0([this] { onQueueFull(); }));
}

RHS_DBSortImp::~RHS_DBSortImp()
{
    // The order matters: stop the reader and join it before clearing the hook it may trigger and
    // hanging up the agent it uses. Joining is skipped when the destructor runs on the reader
    // thread itself, because a thread cannot join itself.
    guardedStop();
    if (reader_.isValid() && !reader_.isSelf())
        reader_.join();
    // A shared queue may outlive this stream: its hook must not.
    queue_.setFullCallback(RWFunctor0());
    agent_.hangup();
}

// Hash of the calling thread's id, printed in log lines as threadId.
unsigned long RHS_DBSortImp::self() const
{
    return rwThreadId().hash();
}

// The agent member's address serves only as an identity printed in logs.
uintptr_t RHS_DBSortImp::agentIdentity() const
{
    return reinterpret_cast<uintptr_t>(&agent_);
}

// Returns 0 when the session is open and 3 on failure, with the error text set by openSession.
int RHS_DBSortImp::connect()
{
    const PairRunContext& item = getWorkItem();
    const RunID& runId = item.getRunId();
    char prefix[100];
    const HostInfo* host = HostInfo::getInstance();
    // Session name prefix is host, port, then run, group and pair numbers each zero-padded to 8
    // digits. For run 12, group 3, pair 7 the digits read 000000120000000300000007, followed by a
    // dash.
    std::snprintf(prefix, sizeof prefix, "%s_%d_%08ld%08ld%08ld-", host ? host->getHostName().c_str() : "",
                  host ? host->getPort() : 0, long(runId.getRunId()), long(runId.getGroupNum()),
                  long(runId.getComparePairNum()));
    agent_.setSessionName(prefix, getSide() == 0 ? "_source" : "_target");

    // Each setting overrides the agent's default only when non-zero or non-empty.
    const SessionParams::NskSettings nsk = item.getSessionParams().getInitialCompareNskSettings(getSide() == 0);
    if (nsk.cpu != 0)
        agent_.setCpu(nsk.cpu);
    if (nsk.priority != 0)
        agent_.setPriority(nsk.priority);
    if (!nsk.processName.empty())
        agent_.setProcessName(nsk.processName.c_str());
    if (nsk.agentPort != 0)
        agent_.setStaticPort(nsk.agentPort);
    // atoi gives 0 for an empty or non-numeric attribute, so the batch size then comes out as 0.
    agent_.setFetchBatchSize(std::atoi(connection_.getAttribute(QVConnection::RHSFetchBatchSize).c_str()));
    agent_.setTrace(item.getRunOptions().isTraceAgentRHS());
    agent_.setDebug(traceOn(0x200));
    return openSession() ? 0 : 3;
}

// Start, session and logon run in order and the first to fail ends the chain, with the agent's
// error text as the stream's error. readWhole also calls this to open the second session.
bool RHS_DBSortImp::openSession()
{
    const PairRunContext& item = getWorkItem();
    const struct tm now = localNow();
    item.getReport().printf("Starting  Korvagt session for %s rowhash at %04d-%02d-%02d %02d:%02d:%02d.\n",
                            getSideName(), now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                            now.tm_sec);
    Logger::log(logger, Logger::Info, 0,
                "RHS_DBSortImp::connect() (side=%s) (threadId=%lu, %s) Starting agent 0x%016" PRIxPTR, getSideName(),
                self(), item.getRunId().asString().c_str(), agentIdentity());

    const std::string user = connection_.getAttribute(QVConnection::Username);
    if (agent_.start() && agent_.startSession(item.agentRequest(), getSide()) &&
        agent_.logon(user.c_str(), RHSAgent::logonPassword(connection_).c_str(), getSide() == 0))
        return true;
    setError(agent_.getErrorText());
    return false;
}

// Returns 0 once the reader thread is created, 3 on any failure. The metadata reply is kept only
// after it has been parsed and the delta partitions have passed validation.
int RHS_DBSortImp::start()
{
    const PairRunContext& item = getWorkItem();
    std::unique_ptr<MetaResult> reply = agent_.getTableMetadata(item.agentRequest(), getSide());
    if (!reply || !reply->getTableInfo(tableInfo_, false)) {
        setError(agent_.getErrorText());
        return 3;
    }
    tableInfo_.setSource(getSide() == 0);
    if (!tableInfo_.checkDeltaPartitions(item.getComparePair())) {
        setError("Delta processing validation error");
        return 3;
    }
    tableMetadata_ = std::move(reply);
    tableInfo_.load(getSide() == 0, item.getComparePair());
    // The key order checker is built from the loaded table info, so it must come after load.
    if (checkKeyOrder_)
        keyOrder_.reset(new KeyOrderCheck(tableInfo_, item.isNullsHigh()));

    RWThreadAttribute attribute = threadAttribute_;
    // The thread is created held back, so reader() cannot run before reader_ is assigned below.
    attribute.setStartPolicy(RW_THR_START_INTERRUPTED);
    RWThreadFunction thread = RWThreadFunction::make([this] { reader(); }, attribute);
    try {
        thread.start();
    } catch (...) {
        Logger::log(logger, Logger::Error, 999, "RHS::reader thread failed to start.");
        setError(agent_.getErrorText());
        return 3;
    }
    // The reader waits until its handle is stored: stop, cancel and the
    // destructor must find it from the first instruction it runs.
    reader_ = thread;
    reader_.releaseInterrupt();
    return 0;
}

// Sets the stop flag, unblocks anything the reader may be waiting on, then joins it.
int RHS_DBSortImp::stop()
{
    const std::string runId = getWorkItem().getRunId().asString();
    Logger::log(logger, Logger::Info, 0,
                "RHS_DBSortImp::stop() (side=%s) (threadId=%lu, %s) Stopping agent 0x%016" PRIxPTR, getSideName(),
                self(), runId.c_str(), agentIdentity());
    {
        RWMutexLock::LockGuard held(stopLock_);
        stopRequested_ = true;
    }
    // A reader waiting for this side's word on a skip must not wait for it.
    deltaDecision_.tell(getSide(), DeltaSkipDecision::Failed);
    // Wakes a reader blocked in waitForOther, so it re-checks isStopRequested.
    deltaDecision_.wake();
    Logger::log(logger, Logger::Info, 0, "RHS_DBSortImp::stop() (side=%s) (threadId=%lu, %s) Draining queue",
                getSideName(), self(), runId.c_str());
    queue_.drain(true);
    Logger::log(logger, Logger::Info, 0, "RHS_DBSortImp::stop() (side=%s) (threadId=%lu, %s) Drained queue",
                getSideName(), self(), runId.c_str());
    // The isSelf check keeps a stop called on the reader thread from joining itself.
    if (reader_.isValid() && !reader_.isSelf())
        reader_.join();
    return 0;
}

// Does nothing if no reader thread was ever made. It does not join; the destructor does.
int RHS_DBSortImp::cancel()
{
    if (!reader_.isValid())
        return 0;
    setState(stateCancelled);
    if (traceOn(0x8) && getCreator().hasBegunRunning() && reader_.hasBegunRunning())
        Logger::log(logger, Logger::Info, 0,
                    "RHS_DBSortImp::cancel() (side=%s) Sending cancellation from (threadId=%lu) to (parent=%lu, "
                    "threadId=%lu, %s)",
                    getSideName(), self(), parent(), (unsigned long)reader_.threadId().hash(),
                    getWorkItem().getRunId().asString().c_str());
    queue_.drain(true);
    deltaDecision_.tell(getSide(), DeltaSkipDecision::Failed);
    // The reader sees this at its next rwServiceCancellation and leaves through the RWCancellation
    // handler in reader().
    reader_.requestCancellation();
    return 0;
}

bool RHS_DBSortImp::isStopRequested()
{
    RWMutexLock::LockGuard held(stopLock_);
    return stopRequested_;
}

// Called from the queue's full hook. readBlocks clears slowedDown_ after its next write and counts
// a resume. Logging here is throttled to every 500th resume count.
void RHS_DBSortImp::onQueueFull()
{
    slowedDown_ = true;
    if (resumeCount_ % 500 == 0)
        Logger::log(logger, Logger::Info, 0, "\treader: %s (side=%s) Slowing down queue.size==%d",
                    getWorkItem().getComparePair().getName().c_str(), getSideName(), queue_.entries());
}

// Returns true to go on reading and false only when a due statistics fetch fails. With both
// intervals 0, no statistics are fetched between blocks; only the final fetch in reader() happens.
bool RHS_DBSortImp::statsDue(uint64_t rows)
{
    if (statsIntervalSeconds_ == 0 && statsIntervalRows_ == 0)
        return true;
    const int64_t now = serverNow();
    // The first call only records a baseline, so the first fetch comes one full interval later.
    if (lastStatsTime_ == -1) {
        lastStatsTime_ = now;
        lastStatsRows_ = rows;
        return true;
    }
    // When both intervals are set, time wins and the row interval is ignored. For example, with a
    // 30 s interval and the last fetch at 100, now = 120 skips the fetch and now = 135 fetches.
    if (statsIntervalSeconds_ != 0) {
        if (now - lastStatsTime_ < statsIntervalSeconds_)
            return true;
    } else if (rows - lastStatsRows_ < statsIntervalRows_) {
        return true;
    }
    lastStatsRows_ = rows;
    lastStatsTime_ = now;
    return getStats();
}

bool RHS_DBSortImp::getStats()
{
    std::unique_ptr<MetaResult> reply = agent_.getStats();
    MetaStats stats;
    // Writes the agent's statistics, marked with this side, into the pair's report.
    if (reply && reply->getStats(stats)) {
        stats.setSource(getSide() == 0);
        getWorkItem().getReport().writeRowHashStatistics(stats);
        return true;
    }
    // If a cancel is pending, the caller leaves through RWCancellation rather than as an ordinary
    // failure.
    rwServiceCancellation();
    setError(agent_.getErrorText());
    Logger::log(
        logger, Logger::Info, 0, "\tgetStats: %s (side=%s) Failed getting stats from agent queue.size==%d, error=%s",
        getWorkItem().getComparePair().getName().c_str(), getSideName(), queue_.entries(), getErrorText().c_str());
    return false;
}

// Decides whether this query uses the base run, resets the left-out counts, and starts the agent's
// query.
bool RHS_DBSortImp::startQuery(AgentRequest request)
{
    const QVComparePair& pair = getWorkItem().getComparePair();
    bool based = false;
    // based becomes true when any delta partition belongs to this side; getSide() == 0 compares as
    // true for the source.
    for (const QVComparePairDeltas& base : pair.getDeltaPartitions())
        based = based || base.getSide() == (getSide() == 0);
    // All four must hold: the request asks for the base, delta processing is on, a base run id
    // exists, and this side has partitions.
    queryWithBase_ = request.withDeltaBase() && pair.getDeltaProcessingEnabled() && pair.getDeltaRunId() != 0 && based;
    // Counts from an earlier query must not survive into this one; readWhole relies on this when
    // it starts over.
    DeltaLeftOut::clearCounts(tableInfo_.getDeltaInfo());
    return bool(agent_.startRowHashQuery(request, getSide()));
}

// True only when the agent left out every partition of this side as unchanged, judged from the
// delta info read at end of rows.
bool RHS_DBSortImp::agentSkippedAll() const
{
    const QVComparePair& pair = getWorkItem().getComparePair();
    return DeltaLeftOut::allUnchanged(pair.getDeltaPartitions(), getSide() == 0, tableInfo_.getDeltaInfo());
}

bool RHS_DBSortImp::otherSideReads()
{
    // Blocks until the other side tells its outcome or a stop is requested. Only Reads makes this
    // side read whole.
    const DeltaSkipDecision::Outcome other =
        deltaDecision_.waitForOther(getSide(), [this] { return isStopRequested(); });
    Logger::log(logger, Logger::Info, 0,
                "%s (parent=%lu, threadId=%lu) Agent skipped the unchanged rows; other side %s", getName().c_str(),
                parent(), self(),
                other == DeltaSkipDecision::Skipped  ? "skipped too"
                : other == DeltaSkipDecision::Reads  ? "reads its rows"
                : other == DeltaSkipDecision::Failed ? "failed"
                                                     : "unknown (stopping)");
    return other == DeltaSkipDecision::Reads;
}

// Reports why, then replaces the current session with a new one running a query without the base.
// Returns false with the error set and logged if any step fails.
bool RHS_DBSortImp::readWhole(const std::string& why)
{
    const PairRunContext& item = getWorkItem();
    item.getReport().printf("Delta processing: %s: the %s rows are read whole.\n", why.c_str(), getSideName());
    Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Reading whole in a new agent session: %s",
                getName().c_str(), parent(), self(), why.c_str());
    // An agent serves one row-hash query per session: the whole read starts
    // the way the first read did, in a session of its own.
    agent_.hangup();
    AgentRequest request = item.agentRequest();
    // Without the base, startQuery leaves queryWithBase_ false, so the new query cannot lead back
    // here.
    request.setWithDeltaBase(false);
    const bool opened = openSession();
    if (opened && agent_.getTableMetadata(request, getSide()) && startQuery(request))
        return true;
    rwServiceCancellation();
    // A failed openSession has already set its own error text.
    if (opened)
        setError(agent_.getErrorText());
    Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Error from agent: %s", getName().c_str(),
                parent(), self(), getErrorText().c_str());
    return false;
}

// Fills the table info's delta partitions from the agent's reply; on failure it behaves like
// getStats.
bool RHS_DBSortImp::getDeltaInfo()
{
    std::unique_ptr<MetaResult> reply = agent_.getDeltaInfo();
    if (reply && reply->getPartitions(tableInfo_.getDeltaInfo()))
        return true;
    rwServiceCancellation();
    setError(agent_.getErrorText());
    Logger::log(logger, Logger::Info, 0,
                "\tgetDeltaInfo: %s (side=%s) Failed getting delta info from agent queue.size==%d, error=%s",
                getWorkItem().getComparePair().getName().c_str(), getSideName(), queue_.entries(),
                getErrorText().c_str());
    return false;
}

// Each row is a 4-byte big-endian length followed by that many bytes. Returns the row count, or -1
// if a header or row runs past the end. For example, 00 00 00 02 AA BB 00 00 00 00 with length 10
// is two rows (the second is empty), while 00 00 00 02 AA with length 5 gives -1.
int64_t RHS_DBSortImp::countRows(const unsigned char* data, int32_t length)
{
    int64_t count = 0;
    int64_t at = 0;
    while (at < length) {
        if (length - at < 4)
            return -1;
        const uint32_t rowLength =
            uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (int64_t(rowLength) > length - at - 4)
            return -1;
        at += 4 + int64_t(rowLength);
        ++count;
    }
    return count;
}

// Pulls blocks until the end block, an error or a stop, and returns false on error with the error
// set. toldToStop reports that the run state answered stop after a data block.
bool RHS_DBSortImp::readBlocks(bool& toldToStop)
{
    const char* name = getName().c_str();
    const PairRunContext& item = getWorkItem();
    RunningComparePairStatsHandle& pairStats = item.getStatsHandle();
    uint64_t rowsRead = 0;
    uint64_t blocksRead = 0;
    bool error = false;
    // The next block was asked for early (see askEarly): its reply is owed.
    bool asked = false;
    for (;;) {
        // Statistics are fetched only when no block reply is owed, since their reply would come in
        // its place.
        if (!asked && !statsDue(rowsRead)) {
            error = true;
            break;
        }
        rwServiceCancellation();
        // An owed reply is only received; otherwise a new request is sent and its reply received.
        std::unique_ptr<MetaResult> reply = asked ? agent_.receiveNextBlock() : agent_.getNextBlock();
        asked = false;
        // With no reply and this remote error code, the agent has no block yet; the loop asks
        // again.
        if (!reply && agent_.getLastRemoteError() == kAgentNoBlockYet) {
            // Asked again at once; a stop must still be seen, or stop's join
            // would wait for an agent that never stops answering this.
            if (isStopRequested())
                break;
            continue;
        }
        if (!reply) {
            // A cancel ends the wait on the agent: the reader leaves as cancelled.
            rwServiceCancellation();
            error = true;
            setError(agent_.getErrorText());
            Logger::log(logger, Logger::Info, 0,
                        "%s (parent=%lu, threadId=%lu) Error from agent queue.size==%d, error=%s", name, parent(),
                        self(), queue_.entries(), getErrorText().c_str());
            break;
        }
        // blocksRead counts blocks only to time-stamp the first one in the report.
        if (blocksRead++ == 0) {
            const struct tm now = localNow();
            item.getReport().printf("Processing first rowhash block from %s at %04d-%02d-%02d %02d:%02d:%02d.\n",
                                    getSideName(), now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                                    now.tm_min, now.tm_sec);
        }
        const int32_t length = reply->getPayloadLength();
        const unsigned char* data = reply->getPayload();
        // A positive length is a data block; zero or less marks the end of rows.
        if (length > 0) {
            // Rows came: this side reads, whatever its agent skipped.
            deltaDecision_.tell(getSide(), DeltaSkipDecision::Reads);
            if (queryWithBase_) {
                // Which partitions the agent left out shows only at the end
                // of its rows, after they reached the merge: the rows of a
                // query with the base are not used.
                if (!readWhole(std::string("the ") + getSideName() +
                               " agent sent rows for a query with the base run's change ids")) {
                    error = true;
                    break;
                }
                continue;
            }
            // The framing is checked before asking early, so a malformed block is not followed by
            // a request.
            const int64_t count = countRows(data, length);
            if (count < 0) {
                // Nothing of this block is queued: the cursor walks queued
                // blocks without checks.
                error = true;
                setError(kMalformedBlock);
                Logger::log(logger, Logger::Info, 0,
                            "%s (parent=%lu, threadId=%lu) Error from agent queue.size==%d, error=%s", name, parent(),
                            self(), queue_.entries(), kMalformedBlock);
                break;
            }
            // Ask for the next block before checking and queueing this one, so
            // that the agent's turn (waking, sending) overlaps the server's
            // instead of following it; on a busy machine each wake-up waits
            // for a time slice.
            // A send that fails leaves the channel broken: this block is still
            // queued, and the next request ends the stream with the error.
            if (askEarly(rowsRead + uint64_t(count)))
                asked = agent_.sendGetNextBlock();
            if (count > 0 && keyOrder_ && !keyOrder_->checkBlock(data, length)) {
                // Nothing of this block is queued: the merge relies on the order.
                error = true;
                setError(std::string("Rows from the ") + getSideName() + " agent at " + agent_.getAddressText() +
                         " break the key order: " + keyOrder_->problem());
                Logger::log(logger, Logger::Error, 0, "%s (parent=%lu, threadId=%lu) %s", name, parent(), self(),
                            getErrorText().c_str());
                break;
            }
            // Counters are updated once per block under the stats handle's lock, since they are
            // shared.
            if (count > 0) {
                StatsHandleLock held(pairStats);
                ComparePairStatsCounters* counters = pairStats.stats();
                if (getSide() == 0) {
                    counters->rowsFromSource += uint64_t(count);
                    counters->bytesFromSource += uint64_t(length);
                } else {
                    counters->rowsFromTarget += uint64_t(count);
                    counters->bytesFromTarget += uint64_t(length);
                }
            }
            rowsRead += uint64_t(count);
        } else {
            // At the end of rows, delta info is needed both to judge the skip and to count
            // left-out rows.
            if (item.getComparePair().getDeltaProcessingEnabled() && !error && !getDeltaInfo())
                error = true;
            if (!error && queryWithBase_) {
                // The end came first. Rows stay out only when the agent left
                // out every partition of this side unchanged since the base
                // run and the other side's agent did the same; otherwise this
                // side reads whole.
                const bool skipped = agentSkippedAll();
                // This side's word goes out before it waits for the other's, so two readers
                // waiting on each other can each proceed.
                deltaDecision_.tell(getSide(), skipped ? DeltaSkipDecision::Skipped : DeltaSkipDecision::Reads);
                // When both sides skipped, rows stay out and the loop falls through to queue the
                // end block.
                if (!skipped || otherSideReads()) {
                    const std::string side = getSideName();
                    const std::string other = getSide() == 0 ? "target" : "source";
                    if (!readWhole(skipped
                                       ? "the " + side + " did not change since the base run, but the " + other + " did"
                                       : "the " + side +
                                             " agent did not leave out every partition unchanged "
                                             "since the base run")) {
                        error = true;
                        break;
                    }
                    continue;
                }
            } else if (!error) {
                // A query without the base asked for every row.
                const int64_t leftOut = DeltaLeftOut::rowsSkipped(tableInfo_.getDeltaInfo());
                // Any row left out without the base is an error, because the query asked for every
                // row.
                if (leftOut > 0) {
                    error = true;
                    setError(std::string("The ") + getSideName() + " agent at " + agent_.getAddressText() +
                             " left out " + std::to_string(leftOut) + " rows of a query that asked for every row");
                    Logger::log(logger, Logger::Error, 0, "%s (parent=%lu, threadId=%lu) %s", name, parent(), self(),
                                getErrorText().c_str());
                    break;
                }
                deltaDecision_.tell(getSide(), DeltaSkipDecision::Reads);
            }
            Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Returning EOF", name, parent(), self());
        }
        // A non-positive length becomes an empty block flagged as the end of the stream.
        HeapQBufferBase block(reinterpret_cast<const char*>(data), length > 0 ? length : 0, length <= 0);
        // The key order check located every image of the block: the merge
        // need not check again the rows it found well formed.
        if (length > 0 && keyOrder_)
            block.setWellFormedBytes(keyOrder_->wellFormedBytes());
        queue_.write(block);
        // A stop ends the loop after the write, so the block just read is still queued.
        if (isStopRequested())
            break;
        if (slowedDown_) {
            slowedDown_ = false;
            if (resumeCount_++ % 500 == 0)
                Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Resumed. queue.size==%d", name,
                            parent(), self(), queue_.entries());
        }
        if (traceOn(0x8))
            Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu)queue.size==%d", name, parent(), self(),
                        queue_.entries());
        // After a data block the loop goes on unless the run state answers stop; after the end
        // block it leaves.
        if (length > 0) {
            if (getRunState().setState(RunState::state_running) == RunState::answerStop) {
                toldToStop = true;
                break;
            }
            continue;
        }
        Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Exiting.", name, parent(), self());
        break;
    }
    // Leaving with a block asked for: its reply is taken and dropped, so that
    // the statistics request that follows gets its own reply.
    if (asked && !agent_.receiveNextBlock()) {
        rwServiceCancellation();
        if (!error) {
            error = true;
            setError(agent_.getErrorText());
        }
    }
    return !error;
}

// For example, with a row interval of 1000 and the last fetch at 500 rows, a block ending at 1600
// rows is not asked for early, so statsDue can fetch first.
bool RHS_DBSortImp::askEarly(uint64_t rowsAfterBlock)
{
    // Statistics are asked for between blocks: not early when they are due.
    if (statsIntervalSeconds_ != 0 || statsIntervalRows_ != 0) {
        // Before the baseline is taken, statsDue's first call must run, so no early request is
        // made.
        if (lastStatsTime_ == -1)
            return false;
        if (statsIntervalSeconds_ != 0 ? serverNow() - lastStatsTime_ >= statsIntervalSeconds_
                                       : rowsAfterBlock - lastStatsRows_ >= statsIntervalRows_)
            return false;
    }
    // No early request is made once a stop is requested, so no reply is left owed.
    return !isStopRequested();
}

// Common end for an unexpected exception: drain the queue, keep the error text, log the prepared
// line, and mark both run state and stream as failed.
void RHS_DBSortImp::failFromException(const char* text, const char* line)
{
    queue_.drain(true);
    setError(text);
    Logger::log(logger, Logger::Info, 0, "%s", line);
    getRunState().setState(RunState::state_error);
    setState(stateFailed);
}

// Body of the reader thread. It claims the reading state, honours an early stop or cancel, starts
// the query, reads all blocks, fetches the final statistics, and sets the run and stream states
// for how it ended. Each exit clears the thread from the run state.
void RHS_DBSortImp::reader()
{
    const char* name = getName().c_str();
    RunState& runState = getRunState();
    // Every way out tells the other side's reader, which may be waiting for
    // this side's word on a skip; a word told before stays.
    struct TellOnExit {
        DeltaSkipDecision decision;
        int side;
        ~TellOnExit() { decision.tell(side, DeltaSkipDecision::Failed); }
    } tellOnExit{deltaDecision_, getSide()};
    runState.setThread(rwThreadId().hash());
    // The move from starting or started to reading must succeed; otherwise the stream is already
    // in another state and the reader fails at once.
    if (change(stateStarting | stateStarted, ~uint32_t(stateStarting | stateStarted), stateReading) != 0) {
        queue_.drain(true);
        runState.setState(RunState::state_error);
        setState(stateFailed);
        runState.clearThread();
        return;
    }
    // The run may already be told to stop before any query is sent.
    if (runState.setState(RunState::state_running) == RunState::answerStop) {
        queue_.drain(true);
        setState(stateStopped);
        runState.clearThread();
        return;
    }
    if (isCancelled()) {
        queue_.drain(true);
        Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Cancelled.", name, parent(), self());
        runState.setState(RunState::state_cancelled);
        setState(stateCancelled);
        runState.clearThread();
        return;
    }
    if (!startQuery(getWorkItem().agentRequest())) {
        // A cancel that arrived while the query was starting leaves as cancelled through the
        // rwServiceCancellation call below.
        if (rwCancellationPending()) {
            queue_.drain(true);
            runState.setState(RunState::state_cancelled);
            setState(stateCancelled);
            runState.clearThread();
            rwServiceCancellation();
        }
        setError(agent_.getErrorText());
        Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Error from agent: %s", name, parent(),
                    self(), getErrorText().c_str());
        queue_.drain(true);
        runState.setState(RunState::state_error);
        setState(stateFailed);
        runState.clearThread();
        return;
    }
    Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Started.", name, parent(), self());
    // Priority is set only after the query has started, on the reader's own handle.
    if (KorvessaServer* server = KorvessaServer::getInstance())
        server->setThreadPriority(reader_, KorvessaServer::RowHashReader);

    bool error = false;
    try {
        bool toldToStop = false;
        error = !readBlocks(toldToStop);
        // The final statistics fetch runs only after a clean read, and its failure counts as an
        // error.
        if (!error && !getStats())
            error = true;
        const bool stopRequested = isStopRequested();
        // A stop, an error or a run-state stop each drain the queue. Only a clean end marks the
        // stream finished.
        if (stopRequested || error || toldToStop) {
            if (stopRequested)
                runState.setState(RunState::state_finished);
            if (error)
                runState.setState(RunState::state_error);
            queue_.drain(true);
            Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Stopped. queue.size==%d", name,
                        parent(), self(), queue_.entries());
        } else {
            runState.setState(RunState::state_finished);
            setState(stateFinished);
        }
    } catch (const RWCancellation&) {
        queue_.drain(true);
        Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Caught RWCancellation", name, parent(),
                    self());
        runState.setState(RunState::state_cancelled);
        runState.clearThread();
        setState(stateCancelled);
        throw;
    } catch (...) {
        const CaughtException caught = describeCurrentException();
        const std::string text = "Caught " + caught.describe();
        char line[1024];
        std::snprintf(line, sizeof line, "%s (parent=%lu, threadId=%lu) %s (%s:%d)", name, parent(), self(),
                      text.c_str(), __FILE__, __LINE__);
        // Known exception kinds report their own message as the error; unknown ones report the
        // description.
        failFromException(caught.kind == CaughtException::Kind::Unknown ? text.c_str() : caught.message.c_str(), line);
    }
    runState.clearThread();
    Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) Final exit.", name, parent(), self());
    // Prints the queue's statistics for this read at the very end of the reader.
    queue_.dumpStatistics();
}

// The public stream owns a new implementation object built for the given side.
RHS_DBSort::RHS_DBSort(int side, const PairRunContext& workItem) : RHS(new RHS_DBSortImp(side, workItem))
{ }

RHS_DBSort::RHS_DBSort(int side, const QBuffer& queue, const PairRunContext& workItem)
    : RHS(new RHS_DBSortImp(side, queue, workItem))
{ }

// The cast holds because both constructors build an RHS_DBSortImp.
QBuffer RHS_DBSort::getQueue() const
{
    return static_cast<RHS_DBSortImp&>(imp()).getQueue();
}
