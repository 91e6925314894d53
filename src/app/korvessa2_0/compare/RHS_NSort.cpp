/*
 * Runs one side's server-sorted row stream. The constructor links the pieces: the database-order
 * reader fills input_, the sort reads input_ and writes output_, and rows_ hands output_ to the
 * merge. connect and start act on the reader, then start launches the sorter thread. That thread
 * submits every row, retrieves them in key order, and records how it ended in both this stream's
 * state and the participant's run state. stop and cancel may come from other threads; both leave
 * an end-of-stream block in the output so the merge finds the end.
 */
#include "app/korvessa2_0/compare/RHS_NSort.h"

#include <exception>

#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"
#include "platform/kit/RWThreadId.h"

namespace {

// Each timed join in stop waits this long, so the output queue is drained again about every two
// seconds while the sorter still runs.
const unsigned long kSorterJoinSliceMs = 2000;

// The server's attribute of sorter threads (server.nsort_stack_size); the
// platform's default where no server runs (tests, benchmarks).
RWThreadAttribute sorterAttribute()
{
    if (const KorvessaServer* server = KorvessaServer::getInstance())
        return server->makeThreadAttribute(KorvessaServer::Sorter);
    return RWThreadAttribute();
}

// Widens a thread hash to the unsigned long that the log formats' %lu expects.
unsigned long hashOf(unsigned value)
{
    return static_cast<unsigned long>(value);
}

} // namespace

// Members are initialised in declaration order, so both queues exist before rows_ and reader_ are
// bound to them.
RHS_NSortImp::RHS_NSortImp(int side, const PairRunContext& workItem, const NSortMemory& reservation)
    : RHSImp("RHS_NSort", "sorter", side, workItem),
      connection_(side == 0 ? workItem.getSrcConnection() : workItem.getTargConnection()),
      input_(getName() + "::rowhash_queue", QBuffer::kCapacity),
      output_(getName() + "::nsort_queue", QBuffer::kCapacity), rows_(output_), reader_(side, input_, workItem),
      attribute_(sorterAttribute())
{
    // The sort is built last because it needs the reader's table info. It also gets the reader
    // itself, this stream's run state and the memory reservation.
    sort_.reset(
        new NSortImp(input_, output_, reader_.getTableInfo(), workItem, side, &reader_, getRunState(), reservation));
}

RHS_NSortImp::~RHS_NSortImp()
{
    // A sorter thread that is still valid is joined after guardedStop, so the thread whose lambda
    // captures this object ends before the members are destroyed.
    guardedStop();
    // If the sorter itself runs the destructor, joining would wait on its own thread; the isSelf
    // check skips that.
    if (sorterThread_.isValid() && !sorterThread_.isSelf())
        sorterThread_.join();
}

void RHS_NSortImp::logSorter(const char* text)
{
    Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) %s", getName().c_str(),
                hashOf(getCreatorThreadHash()), hashOf(rwThreadId().hash()), text);
}

// Leaves an end-of-stream block behind whatever the output queue held, so the
// merge finds the end of the rows.
void RHS_NSortImp::endOutput()
{
    output_.drain(true);
}

// Side 0 writes the source's sort times and any other side the target's. start picks the start
// time over the stop time.
void RHS_NSortImp::recordSortTime(bool start)
{
    PairRunContext item = getWorkItem();
    const RWDateTime now = RWDateTime::now();
    if (getSide() == 0)
        start ? item.setSrcSortStart(now) : item.setSrcSortStop(now);
    else
        start ? item.setTargSortStart(now) : item.setTargSortStop(now);
}

// Only the reader connects. A nonzero result copies the reader's error text to this stream and is
// passed back unchanged.
int RHS_NSortImp::connect()
{
    const int result = reader_.connect();
    if (result != 0)
        setError(reader_.getErrorText());
    return result;
}

int RHS_NSortImp::start()
{
    // The reader must start first. If it fails, the sort is never attached and no thread is made.
    if (reader_.start() != 0) {
        setError(reader_.getErrorText());
        return 3;
    }
    sort_->attach();
    RWThreadAttribute attribute = attribute_;
    // The stored attribute is copied so it keeps its own policy. The interrupted start policy
    // holds the new thread back until releaseInterrupt below.
    attribute.setStartPolicy(RW_THR_START_INTERRUPTED);
    RWThreadFunction thread = RWThreadFunction::make([this] { sorter(); }, attribute);
    try {
        thread.start();
    } catch (...) {
        Logger::log(logger, Logger::Error, 999, "RHS::sorter thread failed to start.");
        return 3;
    }
    // The sorter waits until its handle is stored: stop, cancel and the
    // destructor must find it from its first instruction.
    sorterThread_ = thread;
    sorterThread_.releaseInterrupt();
    return 0;
}

void RHS_NSortImp::sorter()
{
    RunState& runState = getRunState();
    runState.setThread(rwThreadId().hash());
    // others is every state bit except starting and started; together with the first mask it forms
    // the request that moves the stream to reading.
    const uint32_t others = ~static_cast<uint32_t>(stateStarting | stateStarted);
    // A nonzero answer means the move to reading was refused. The thread then stops the reader,
    // closes the output and ends as failed without sorting.
    if (change(stateStarting | stateStarted, others, stateReading) != 0) {
        reader_.stop();
        endOutput();
        runState.setState(RunState::state_error);
        setState(stateFailed);
        runState.clearThread();
        return;
    }
    // The run state may answer stop as soon as it is set to running. The thread then ends as
    // stopped and never touches the sort.
    if (runState.setState(RunState::state_running) == RunState::answerStop) {
        reader_.stop();
        endOutput();
        setState(stateStopped);
        runState.clearThread();
        return;
    }
    // A reader already cancelled before sorting ends the thread as cancelled, again with the
    // output closed.
    if (reader_.isCancelled()) {
        endOutput();
        logSorter("Cancelled");
        runState.setState(RunState::state_cancelled);
        setState(stateCancelled);
        runState.clearThread();
        return;
    }
    logSorter("Started.");
    // Priority is set only when a server exists. It needs the stored handle, which start wrote
    // before releasing the thread.
    if (KorvessaServer* server = KorvessaServer::getInstance())
        server->setThreadPriority(sorterThread_, KorvessaServer::Sorter);

    // done is set only when retrieve succeeds and the run state does not answer stop. stopped and
    // toldToStop choose a stopped end over a failed one; cancelled only changes the log text.
    bool done = false, stopped = false, cancelled = false, toldToStop = false;
    try {
        recordSortTime(true);
        // When submit returns false, retrieval is skipped and the failure path below runs.
        if (sort_->submit()) {
            logSorter("All rows submitted.");
            if (runState.setState(RunState::state_running) == RunState::answerStop)
                toldToStop = true;
            else if (reader_.isCancelled())
                cancelled = true;
            else {
                // stopRequested_ is written by stop on another thread, so it is read under the
                // same lock.
                RWMutexLock::LockGuard guard(stopLock_);
                stopped = stopRequested_;
            }
            Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) About to retrieve rows. (%s)",
                        getName().c_str(), hashOf(getCreatorThreadHash()), hashOf(rwThreadId().hash()),
                        stopped || cancelled || toldToStop ? "with break skipped" : "normal");
            // Retrieval is still tried after a stop or cancel was seen; the log line above only
            // records which case applies.
            if (sort_->retrieve()) {
                logSorter("All rows retrieved.");
                if (runState.setState(RunState::state_running) == RunState::answerStop)
                    toldToStop = true;
                else
                    done = true;
            }
        }
        // Every path short of done needs an error text. It takes the sort's, then the reader's,
        // then a fixed text, so the failure text is never empty; the output is closed so the merge
        // sees an end.
        if (!done) {
            std::string text = sort_->getErrorText();
            if (text.empty())
                text = reader_.getErrorText();
            if (text.empty())
                text = "RHS_NSortImp::sorter() failed for an unknown reason";
            setError(text);
            reader_.stop();
            endOutput();
        }
        // Cleanup runs on every path that does not throw, before the stop time is recorded.
        sort_->cleanup();
        recordSortTime(false);
        logSorter("Exiting.");
        // Example: a stop that arrives after submit but before retrieval ends as stateStopped,
        // with the run state finished rather than error.
        if (done) {
            setState(stateFinished);
            runState.setState(RunState::state_finished);
        } else if (stopped || toldToStop) {
            setState(stateStopped);
            runState.setState(RunState::state_finished);
        } else {
            setState(stateFailed);
            runState.setState(RunState::state_error);
        }
    } catch (const RWCancellation&) {
        reader_.stop();
        endOutput();
        recordSortTime(false);
        logSorter("Caught RWCancellation.");
        setState(stateCancelled);
        runState.setState(RunState::state_cancelled);
        runState.clearThread();
        throw;
    } catch (...) {
        reader_.stop();
        endOutput();
        recordSortTime(false);
        const std::string text = "Caught " + describeCurrentException().describe();
        Logger::log(logger, Logger::Info, 0, "%s (parent=%lu, threadId=%lu) %s (%s:%d)", getName().c_str(),
                    hashOf(getCreatorThreadHash()), hashOf(rwThreadId().hash()), text.c_str(), __FILE__, __LINE__);
        setState(stateFailed);
        runState.setState(RunState::state_error);
    }
    runState.clearThread();
    logSorter("Final exit.");
    output_.dumpStatistics();
}

int RHS_NSortImp::stop()
{
    const std::string run = getWorkItem().getRunId().asString();
    const unsigned long self = hashOf(rwThreadId().hash());
    Logger::log(logger, Logger::Info, 0, "RHS_NSortImp::stop() (side=%s) (threadId=%lu, %s) Stopping rowhash",
                getSideName(), self, run.c_str());
    {
        // The flag is set before the reader and sort are stopped, so a sorter that reads it after
        // submit already sees the stop.
        RWMutexLock::LockGuard guard(stopLock_);
        stopRequested_ = true;
    }
    reader_.stop();
    sort_->cancel();
    Logger::log(logger, Logger::Info, 0, "RHS_NSortImp::stop() (side=%s) (threadId=%lu, %s) Stopping sorter",
                getSideName(), self, run.c_str());
    // Each pass drains before its timed join. A sorter blocked writing into a full output queue
    // can then go on and finish. The loop keeps going for as long as the sorter has not ended.
    if (sorterThread_.isValid() && !sorterThread_.isSelf()) {
        for (;;) {
            Logger::log(logger, Logger::Info, 0,
                        "NsortImp::stop() (side=%s) (threadId=%lu, %s) Draining output queue (size = %d)",
                        getSideName(), self, run.c_str(), output_.entries());
            endOutput();
            Logger::log(logger, Logger::Info, 0,
                        "NsortImp::stop() (side=%s) (threadId=%lu, %s) Waiting for sorter to finish (size=%d)",
                        getSideName(), self, run.c_str(), output_.entries());
            if (sorterThread_.join(kSorterJoinSliceMs) == RW_THR_COMPLETED)
                break;
            Logger::log(logger, Logger::Info, 0, "NsortImp::stop() (side=%s) (threadId=%lu, %s) join() timed out",
                        getSideName(), self, run.c_str());
        }
    }
    Logger::log(logger, Logger::Info, 0,
                "NsortImp::stop() (side=%s) (threadId=%lu, %s) Done waiting for sorter to finish", getSideName(), self,
                run.c_str());
    // The sorter has ended and nobody else writes: make room when the queue is
    // full (nobody may be reading), so that the final write cannot block.
    if (output_.entries() >= QBuffer::kCapacity)
        output_.drain(false);
    // This is the end-of-stream block. It is written even when no sorter thread ever ran.
    output_.write(HeapQBufferBase(0, true));
    return 0;
}

int RHS_NSortImp::cancel()
{
    // The reader is always cancelled. Without a sorter thread, nothing else happens and the stream
    // state stays as it was.
    reader_.cancel();
    if (sorterThread_.isValid()) {
        setState(stateCancelled);
        ServerConfig* config = ServerConfig::getInstance();
        // The trace line is written only when run-thread tracing is on and both the creator and
        // the sorter have begun running.
        if (config && config->isTraceOn(ServerConfig::TRACE_RUN_THREADS) && getCreator().hasBegunRunning() &&
            sorterThread_.hasBegunRunning())
            Logger::log(logger, Logger::Info, 0,
                        "RHS_NSortImp::cancel() (side=%s) Sending cancellation from (threadId=%lu) to (parent=%lu, "
                        "threadId=%lu, %s)",
                        getSideName(), hashOf(rwThreadId().hash()), hashOf(getCreatorThreadHash()),
                        hashOf(sorterThread_.threadId().hash()), getWorkItem().getRunId().asString().c_str());
        // Unlike stop, cancel does not join or wait; it ends the output at once so the merge finds
        // an end.
        sort_->cancel();
        endOutput();
    }
    return 0;
}

RHS_NSort::RHS_NSort(int side, const PairRunContext& workItem, const NSortMemory& reservation)
    : RHS(new RHS_NSortImp(side, workItem, reservation))
{ }
