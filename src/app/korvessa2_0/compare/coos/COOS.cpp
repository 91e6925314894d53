/*
 * Implements the confirm step's handle and its three bodies. The handle picks a body from the skip
 * flag and the spool path. start runs the body's coos on a thread of its own and blocks until that
 * thread has copied a handle to the body. Every body runs enter, then a guarded section, then
 * leave. enter registers the thread and checks the run's state. The guarded section counts any
 * exception other than the cancellation as an error and rethrows the cancellation after recording
 * it. leave sets the final state from the error count. stop only sets a flag, while cancel asks
 * the thread to cancel at its next cancellation point.
 */
#include "app/korvessa2_0/compare/coos/COOS.h"

#include <pthread.h>

#include <cinttypes>
#include <exception>

#include "app/korvessa2_0/compare/coos/COOSAgentImp.h"
#include "app/korvessa2_0/compare/oos/AgeOOS.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/run/state/RunStateMgr.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWSemaphore.h"

namespace {

// The current thread's id hash, narrowed to unsigned long for the %lu trace fields.
unsigned long thisThread()
{
    return static_cast<unsigned long>(rwThreadId().hash());
}

// The pointer as an integer for the 0x%016lx trace fields.
unsigned long address(const void* pointer)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer));
}

// Without a server instance, default attributes are used, so a step can still be made and started.
RWThreadAttribute confirmThreadAttribute()
{
    const KorvessaServer* server = KorvessaServer::getInstance();
    return server ? server->makeThreadAttribute(KorvessaServer::ConfirmOutOfSync) : RWThreadAttribute();
}

} // namespace

// ---- COOSImp: construction, start, wait, stop, cancel ----------------------

COOSImp::COOSImp(const PairRunContext& workItem)
    : workItem_(workItem), attribute_(confirmThreadAttribute()),
      participantName_("COOS::COOSImp(" + workItem.getRunId().asString() + ")"),
      runState_(workItem.getRunStateMgr().newRunState(participantName_))
{
    if (traceOn())
        Logger::log(logger, Logger::Info, 0, "COOSImp::COOSImp() (threadId=%lu, %s)  this (0x%016lx)", thisThread(),
                    workItem_.getRunId().asString().c_str(), address(this));
}

COOSImp::~COOSImp()
{
    if (traceOn())
        Logger::log(logger, Logger::Info, 0, "COOSImp::~COOSImp() (threadId=%lu, %s, 0x%016lx)  functor is %s",
                    thisThread(), workItem_.getRunId().asString().c_str(), address(this),
                    thread_.isValid() ? "valid" : "not valid");
    // The thread's own handle, taken in enter, can be the last one, so this destructor may run on
    // that thread. A thread cannot join itself, so only another thread stops and then waits.
    if (thread_.isValid() && !thread_.isSelf()) {
        stop();
        wait();
    }
}

bool COOSImp::traceOn()
{
    const ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_THREADS);
}

// which picks the part of the run id: 0 the run, 1 the group, any other value the compare pair.
int COOSImp::runNumber(int which) const
{
    const RunID& id = workItem_.getRunId();
    return int(which == 0 ? id.getRunId() : which == 1 ? id.getGroupNum() : id.getComparePairNum());
}

bool COOSImp::start(const COOSInput& input, const COOSFileOutput& output)
{
    // It starts at zero, so the acquire below blocks until enter releases it, which happens after
    // the thread has taken its own COOS handle.
    RWSemaphore started(0);
    parent_ = rwThreadId();
    COOSImp* self = this;
    RWSemaphore* handshake = &started;
    try {
        // The closure copies input and output but holds only a raw pointer to this body. The
        // blocked caller keeps its handle, and with it the body, alive until the thread owns a
        // handle of its own.
        thread_ = RWThreadFunction::make([self, handshake, input, output]() { self->coos(handshake, input, output); },
                                         attribute_);
        thread_.start();
    } catch (...) {
        // A failed make or start leaves an empty thread handle. wait, cancel and the destructor
        // then treat the step as never started.
        thread_ = RWThreadFunction();
        Logger::log(logger, Logger::Error, 999, "COOS::coos thread failed to start.");
        return false;
    }
    // The thread holds its own handle on this body once it releases.
    started.acquire();
    return true;
}

void COOSImp::wait()
{
    if (traceOn())
        Logger::log(logger, Logger::Info, 0, "COOSImp::wait() (threadId=%lu, %s, 0x%016lx)  functor is %s",
                    thisThread(), workItem_.getRunId().asString().c_str(), address(this),
                    thread_.isValid() ? "valid" : "not valid");
    if (!thread_.isValid() || thread_.isSelf())
        return;
    // The join waits in half-second slices with a cancellation point between them. A cancellation
    // of the waiting thread is therefore serviced, instead of the wait blocking until the step
    // ends.
    while (thread_.join(500) != RW_THR_COMPLETED)
        rwServiceCancellation();
}

bool COOSImp::stop()
{
    RWCriticalSection::LockGuard lock(stopLock_);
    // This only sets the flag. The step sees it the next time it calls isStopRequested, so stop
    // never interrupts the thread itself, and it always answers true.
    stopRequested_ = true;
    return true;
}

bool COOSImp::isStopRequested()
{
    RWCriticalSection::LockGuard lock(stopLock_);
    return stopRequested_;
}

bool COOSImp::cancel()
{
    // The flag is set before the validity check. A thread that has not yet read it in enter then
    // leaves there at once, even though no cancellation is sent to it.
    cancelled_ = true;
    if (!thread_.isValid())
        return false;
    if (traceOn())
        Logger::log(
            logger, Logger::Info, 0,
            "COOSImp::cancel() Sending cancellation from (threadId=%lu) to ((threadId=%lu), runId=(%d, %d, %d)) ",
            thisThread(), static_cast<unsigned long>(thread_.threadId().hash()), runNumber(0), runNumber(1),
            runNumber(2));
    // It takes effect at the thread's next cancellation point, where RWCancellation is thrown into
    // the body.
    thread_.requestCancellation();
    return true;
}

// ---- the thread bodies -------------------------------------------------------

void COOSImp::tellRunInfo(bool cancelled)
{
    workItem_.setStatus(errors_, cancelled, 4);
}

bool COOSImp::enter(RWSemaphore* started, COOS& self, const char* traceName)
{
    // The handle is taken before the release, so the caller may drop its handle as soon as start
    // returns. This copy keeps the body alive until the thread body returns.
    self = COOS(this);
    started->release();
    // Named so that per-thread figures (top -H, /proc, a profiler) show the
    // confirm step's own CPU.
    pthread_setname_np(pthread_self(), "korv-confirm");
    // The counters are reset on the step's thread, which is their only writer.
    outOfSync_ = 0;
    errors_ = 0;
    runState_.setThread(rwThreadId().hash());
    if (traceOn())
        Logger::log(logger, Logger::Info, 0,
                    "%s ((parent=%lu), (threadId=%lu), runId=(%d, %d, %d), this=(0x%016lx)) Entered", traceName,
                    parentId(), thisThread(), runNumber(0), runNumber(1), runNumber(2), address(this));
    bool cancelled = cancelled_;
    // setState is reached only when no cancellation was seen. Either a cancellation or a stop
    // answer ends the step here. Phase 4 still gets a start and a stop time and an outcome with
    // zero errors, and the thread is unregistered.
    if (!cancelled && runState_.setState(RunState::state_running) != RunState::answerStop)
        return true;
    workItem_.getStatsHandle().startPhase(4);
    workItem_.setCOOSStop(RWDateTime::now());
    errors_ = 0;
    tellRunInfo(cancelled);
    runState_.clearThread();
    return false;
}

void COOSImp::caughtCancellation(const char* who)
{
    // The macro rethrows the cancellation, so leave never runs for a cancelled body. The stop
    // time, the outcome, the cancelled state and the thread's removal are therefore all done here.
    cancelled_ = true;
    Logger::log(logger, Logger::Info, 0,
                "%s(0x%016lx) ((parent=%lu), (threadId=%lu), runId=(%d, %d, %d)) Caught RWCancellation", who,
                address(this), parentId(), thisThread(), runNumber(0), runNumber(1), runNumber(2));
    workItem_.setCOOSStop(RWDateTime::now());
    tellRunInfo(true);
    runState_.setState(RunState::state_cancelled);
    runState_.clearThread();
}

void COOSImp::caughtException(const char* who, const CaughtException& caught)
{
    // This only counts and logs. After the guarded section, leave turns a nonzero count into the
    // error state.
    ++errors_;
    Logger::log(logger, Logger::Error, 0, "%s(0x%016lx) ((parent=%lu), (threadId=%lu), runId=(%d, %d, %d)) Caught %s",
                who, address(this), parentId(), thisThread(), runNumber(0), runNumber(1), runNumber(2),
                caught.describe().c_str());
}

void COOSImp::leave(const char* traceName, bool writeSummary)
{
    // An exception skips the body's own tellRunInfo, so with any error the stop time and the
    // outcome, not cancelled, are told here.
    if (errors_ != 0) {
        workItem_.setCOOSStop(RWDateTime::now());
        tellRunInfo(false);
        runState_.setState(RunState::state_error);
    } else {
        runState_.setState(RunState::state_finished);
    }
    // The skip body passes false, so only a confirming body writes the closing summary.
    if (writeSummary)
        report();
    if (traceOn())
        Logger::log(logger, Logger::Info, 0,
                    "%s ((parent=%lu), (threadId=%lu), runId=(%d, %d, %d), this=(0x%016lx)) Final exit.", traceName,
                    parentId(), thisThread(), runNumber(0), runNumber(1), runNumber(2), address(this));
    runState_.clearThread();
}

// Runs body; counts an exception other than the cancellation as an error
// with its "Caught" line, and lets the cancellation pass after recording it.
#define COOS_GUARDED(who, body)                                                                                        \
    try {                                                                                                              \
        body;                                                                                                          \
    } catch (RWCancellation&) {                                                                                        \
        caughtCancellation(who);                                                                                       \
        throw;                                                                                                         \
    } catch (...) {                                                                                                    \
        caughtException(who, describeCurrentException());                                                              \
    }

bool COOSImp::coos(RWSemaphore* started, COOSInput input, COOSFileOutput output)
{
    // An empty handle, which enter fills with this body.
    COOS self(nullptr);
    if (!enter(started, self, "COOSImp::coos()"))
        return false;
    // The agents live only inside this section. Unwinding destroys them before a catch handler or
    // leave runs. Agent 0 is the source and agent 1 the target.
    COOS_GUARDED("COOSImp::coos", {
        workItem_.getStatsHandle().startPhase(4);
        rwServiceCancellation();
        COOSAgent source(new COOSAgentImp(workItem_, 0));
        COOSAgent target(new COOSAgentImp(workItem_, 1));
        source->getTable().setSource(true);
        target->getTable().setSource(false);
        const RWDateTime now = RWDateTime::now();
        workItem_.setCOOSStart(now);
        workItem_.setCOOSStop(now);
        confirm(input, output, source, target);
        workItem_.setCOOSStop(RWDateTime::now());
        tellRunInfo(cancelled_);
    })
    leave("COOSImp::coos()", true);
    return true;
}

COOSSkipImp::COOSSkipImp(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target)
    : COOSImp(workItem), source_(source), target_(target)
{ }

bool COOSSkipImp::copyRecords(COOSInput& input, COOSFileOutput& output)
{
    // The copies are marked by side before writeHeader writes both tables.
    source_.setSource(true);
    target_.setSource(false);
    // The header is flushed before any record is read, so a failure to write it stops the copy
    // before the input is consumed.
    if (!writeHeader(output, source_, target_) || !output.flush()) {
        writeError(output.getPath(), output.getErrorCode(), output.getErrorText());
        ++errors_;
        return false;
    }
    for (;;) {
        const OOSRec record = input.read();
        // A record with the flag set is the end record. It is neither counted nor written; the
        // output is only flushed.
        if (record.getFlag()) {
            if (output.flush())
                return true;
            writeError(output.getPath(), output.getErrorCode(), output.getErrorText());
            ++errors_;
            return false;
        }
        // Every copied record counts as out of sync, since nothing confirms it.
        ++outOfSync_;
        if (!output.write(record.getOptype(), record.getStatus(), record.getReserved(), record.getTime(),
                          RowBuffer(record.getSourceRow()), RowBuffer(record.getTargetRow()), record.getFlag())) {
            writeError(output.getPath(), output.getErrorCode(), output.getErrorText());
            ++errors_;
            return false;
        }
    }
}

bool COOSSkipImp::coos(RWSemaphore* started, COOSInput input, COOSFileOutput output)
{
    COOS self(nullptr);
    if (!enter(started, self, "COOSSkipImp::coos()"))
        return false;
    // The answer of copyRecords is not needed. A failure has already counted an error, which leave
    // turns into the error state, and no summary is written.
    COOS_GUARDED("COOSSkipImp::coos", { copyRecords(input, output); })
    leave("COOSSkipImp::coos()", false);
    return true;
}

COOSSerialImp::COOSSerialImp(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target,
                             const std::string& spoolPath)
    : COOSSkipImp(workItem, source, target), spoolPath_(spoolPath)
{ }

bool COOSSerialImp::coos(RWSemaphore* started, COOSInput input, COOSFileOutput output)
{
    COOS self(nullptr);
    if (!enter(started, self, "COOSSerialImp::coos()"))
        return false;
    // The spool is removed when this body ends, whatever happens.
    COOSFileOutput spool(spoolPath_, true);
    // The copy reads the input up to its end record before any confirming. Confirming then runs
    // only if neither the open nor the copy counted an error.
    COOS_GUARDED("COOSSkipImp::coos", {
        workItem_.getStatsHandle().startPhase(4);
        rwServiceCancellation();
        if (!spool.openPrivate()) {
            Logger::log(logger, Logger::Error, 0, "File open error (%s)", spool.getErrorText().c_str());
            ++errors_;
        } else {
            copyRecords(input, spool);
            spool.close();
        }
        if (errors_ == 0) {
            COOSFileInput spooled(spoolPath_);
            COOSInput spooledInput(spooled);
            if (!spooledInput.open()) {
                Logger::log(logger, Logger::Error, 0, "File open error (%s)", spooledInput.getErrorText().c_str());
                ++errors_;
            } else {
                // This skips the header the copy wrote, so confirm starts at the first spooled
                // record.
                spooledInput.readHeader();
                AgeOOS(workItem_).purge();
                COOSAgent source(new COOSAgentImp(workItem_, 0));
                COOSAgent target(new COOSAgentImp(workItem_, 1));
                source->getTable().setSource(true);
                target->getTable().setSource(false);
                outOfSync_ = 0; // the copy counted the spooled records
                confirm(spooledInput, output, source, target);
                spooledInput.close();
            }
        }
        workItem_.setCOOSStop(RWDateTime::now());
        tellRunInfo(cancelled_);
    })
    leave("COOSSkipImp::coos()", true);
    return true;
}

// ---- the handle ---------------------------------------------------------------

namespace {

COOSImp* makeBody(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target,
                  const std::string& spoolPath, bool skip)
{
    // skip wins over a spool path. Only the skip and serial bodies keep copies of the tables,
    // because the plain body gets its tables from its agents.
    if (skip)
        return new COOSSkipImp(workItem, source, target);
    if (spoolPath.empty())
        return new COOSImp(workItem);
    return new COOSSerialImp(workItem, source, target, spoolPath);
}

} // namespace

COOS::COOS(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target,
           const std::string& spoolPath, bool skip)
    : RWHandleBase(makeBody(workItem, source, target, spoolPath, skip))
{
    if (imp().traceOn())
        Logger::log(logger, Logger::Info, 0,
                    "COOS::COOS(PairRunContext, TableInfo,,,) (threadId=%lu, %s)  COOS (0x%016lx), COOSImp (0x%016lx)",
                    thisThread(), workItem.getRunId().asString().c_str(), address(this), address(&imp()));
}

// A null body makes the empty handle that each thread body holds until enter fills it.
COOS::COOS(COOSImp* body) : RWHandleBase(body)
{ }
COOS::COOS(const COOS& other) : RWHandleBase(other)
{ }
COOS& COOS::operator=(const COOS& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
COOS::~COOS() = default;

COOSImp& COOS::imp() const
{
    // Every body made here derives from COOSImp, so the downcast holds for handles from both
    // constructors.
    return static_cast<COOSImp&>(body());
}
bool COOS::start(const COOSInput& input, const COOSFileOutput& output)
{
    return imp().start(input, output);
}
void COOS::wait()
{
    imp().wait();
}
bool COOS::stop()
{
    return imp().stop();
}
bool COOS::cancel()
{
    return imp().cancel();
}
uint64_t COOS::getCounts() const
{
    return imp().getCounts();
}
void COOS::setCounts(uint64_t processed)
{
    // This writes the body's processed count from the calling thread without taking a lock.
    imp().setCounts(processed);
}
uint64_t COOS::getTotals() const
{
    return imp().getTotals();
}
int32_t COOS::getErrorCount() const
{
    return imp().getErrorCount();
}
uint64_t COOS::getErrorRows() const
{
    return imp().getErrorRows();
}
