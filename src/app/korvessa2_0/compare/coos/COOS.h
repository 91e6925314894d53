#pragma once
// The confirm-out-of-sync step of one compare pair. It takes the out-of-sync
// records of the initial compare, waits until each is as old as the run's
// confirm delay, has one agent per side read the row again by its key, and
// writes every record that is still out of sync (persistent, in flight or a
// duplicate) to the pair's out-of-sync file; rows now in sync are written
// only when the run asks for them. It counts, publishes running statistics
// every 100 records, writes progress and detail lines into the pair's report
// and reports its state to the pair's run-state manager.
//
// Bodies, chosen when the step is made:
//   COOSImp        confirms on its own thread while the initial compare runs;
//   COOSSerialImp  copies the records into a private spool file first and
//                  confirms them once the initial compare has ended;
//   COOSSkipImp    copies every record unchanged (no confirmation).
//
// Use (by the compare pair's runner):
//   COOS step(item, sourceTable, targetTable, "", false);
//   step.start(COOSInput(COOSQueueInput(queueOutput)), fileOutput);
//   ...write the records and the end record into queueOutput...
//   step.wait();
//   uint64_t outOfSync = step.getTotals(); int32_t errors = step.getErrorCount();
// stop ends the step before it reads its next record (the runner writes the
// end record after it); cancel reaches the step's thread at its next
// cancellation point (each record, each queue-wait slice, each delay slice).
//
// Threads: start returns once the step's thread holds its own handle on the
// body, so the caller may drop its handle at once. The counters are written
// by the step's thread only; read them after wait.
#include <atomic>
#include <cstdint>
#include <string>

#include "app/korvessa2_0/engine/counts/COOSStatsDelta.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/oos/COOSFileOutput.h"
#include "app/korvessa2_0/compare/oos/COOSInput.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWCriticalSection.h"
#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWThreadAttribute.h"
#include "platform/kit/RWThreadFunction.h"
#include "platform/kit/RWThreadId.h"

class COOS;
class COOSAgent;
class RWSemaphore;
struct CaughtException;

class COOSImp : public RWBodyBase {
public:
    explicit COOSImp(const PairRunContext& workItem);
    ~COOSImp() override;

    virtual bool start(const COOSInput& input, const COOSFileOutput& output);
    virtual void wait();
    virtual bool stop();
    // The thread body; false when it left before confirming anything.
    virtual bool coos(RWSemaphore* started, COOSInput input, COOSFileOutput output);
    virtual bool cancel();
    virtual uint64_t getCounts() const { return processed_; }
    // Records that could not be confirmed and were written as found.
    uint64_t getErrorRows() const { return errorRows_; }
    virtual void setCounts(uint64_t processed) { processed_ = processed; }
    virtual uint64_t getTotals() const { return outOfSync_; }

    int32_t getErrorCount() const { return errors_; }
    // Whether the step's trace lines are on (server trace bit 8).
    static bool traceOn();
    const PairRunContext& getWorkItem() const { return workItem_; }

protected:
    // Step 1 to 3 of every thread body: take a handle, release the starter,
    // register the thread and check that the run goes on. False when the
    // step must leave at once (the run information is already told).
    bool enter(RWSemaphore* started, COOS& self, const char* traceName);
    // The stop request, read under the stop lock.
    bool isStopRequested();
    // The run information learns the step's outcome (phase bit 4).
    void tellRunInfo(bool cancelled);
    // The end of a thread body: state, summary, trace, thread cleared.
    void leave(const char* traceName, bool writeSummary);
    void caughtCancellation(const char* who);
    void caughtException(const char* who, const CaughtException& caught);
    // "(parent=%lu), (threadId=%lu), runId=(%d, %d, %d)" parts.
    unsigned long parentId() const { return parent_.hash(); }
    int runNumber(int which) const;

    // Connects both agents, then prepares both: each time the target's agent
    // on a helper thread beside the source's (see SideBySideSteps), with the
    // answer and the report lines of source connect, target connect, source
    // prepare, target prepare done in turn. False at the first that failed.
    bool openAgents(COOSAgent& source, COOSAgent& target);
    // The confirm loop over input and output with the two agents.
    void confirm(COOSInput& input, COOSFileOutput& output, COOSAgent& source, COOSAgent& target);
    // Writes the status area and the three header documents.
    bool writeHeader(COOSFileOutput& output, const TableInfo& source, const TableInfo& target);
    void writeError(const std::string& path, int code, const std::string& text);
    // The closing summary in the report.
    void report();
    // Sleeps the rest of the confirm delay in slices, with a cancellation
    // point and a stop check between them; false when a stop came.
    bool sleepDelay(int64_t milliseconds);

    PairRunContext workItem_;
    RWThreadAttribute attribute_;
    RWThreadFunction thread_;
    RWThreadId parent_;
    std::atomic<bool> cancelled_{false}; // set by the canceller, read by the step's thread
    uint64_t processed_ = 0;
    int32_t errors_ = 0;
    uint64_t errorRows_ = 0; // records written unconfirmed
    RWCriticalSection stopLock_;
    bool stopRequested_ = false; // guarded by stopLock_
    bool confirmingEnded_ = false;
    // The step's own tally (its limit, progress and summary use it); the
    // pair's total is the run's, which reads it through getTotals once the
    // step has ended.
    uint64_t outOfSync_ = 0;
    std::string participantName_;
    RunState runState_;
};

// Copies every record unchanged into the output, after its header.
class COOSSkipImp : public COOSImp {
public:
    COOSSkipImp(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target);
    bool coos(RWSemaphore* started, COOSInput input, COOSFileOutput output) override;

protected:
    // The header, then every record up to the end record; false after a
    // failed write (counted as an error).
    bool copyRecords(COOSInput& input, COOSFileOutput& output);

    TableInfo source_;
    TableInfo target_;
};

// Spools the records into a private file, then confirms them from it.
class COOSSerialImp : public COOSSkipImp {
public:
    COOSSerialImp(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target,
                  const std::string& spoolPath);
    bool coos(RWSemaphore* started, COOSInput input, COOSFileOutput output) override;

private:
    std::string spoolPath_;
};

class COOS : public RWHandleBase {
public:
    // skip: COOSSkipImp; else an empty spool path: COOSImp; else COOSSerialImp.
    COOS(const PairRunContext& workItem, const TableInfo& source, const TableInfo& target, const std::string& spoolPath,
         bool skip);
    explicit COOS(COOSImp* body);
    COOS(const COOS& other);
    COOS& operator=(const COOS& other);
    ~COOS() override;

    bool start(const COOSInput& input, const COOSFileOutput& output);
    void wait();
    bool stop();
    bool cancel();
    uint64_t getCounts() const;
    void setCounts(uint64_t processed);
    uint64_t getTotals() const;
    int32_t getErrorCount() const;
    uint64_t getErrorRows() const;

private:
    COOSImp& imp() const;
};
