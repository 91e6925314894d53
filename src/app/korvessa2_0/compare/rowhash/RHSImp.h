#pragma once
// The body shared by the row-hash stream variants: the stream's name, side,
// work item and run state, its state word with the guarded state changes,
// and its error text. See RHS.h for what the runner may rely on.
#include <atomic>
#include <cstdint>
#include <string>

#include "app/korvessa2_0/engine/RowBuffer.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWRunnable.h"

class DeltaSkipDecision;
class RHSAgent;
class RowBuffersImp;
class TableInfo;

class RHSImp : public RWBodyBase {
public:
    // State bits; exactly one is set at a time.
    enum State : uint32_t {
        stateInitial = 1,
        stateConnecting = 2,
        stateConnected = 4,
        stateStarting = 8,
        stateStarted = 16,
        stateReading = 32,
        stateCancelling = 64,
        stateCancelled = 128,
        stateStopping = 256,
        stateStopped = 512,
        stateFinished = 1024,
        stateFailed = 2048,
    };

    // kind: "RHS_DBSort" or "RHS_NSort"; role: the stream thread's role,
    // "reader" or "sorter"; side: 0 source, 1 target.
    RHSImp(const char* kind, const char* role, int side, const PairRunContext& workItem);
    ~RHSImp() override;

    // The variant operations, called by RHS after the guarded state change.
    virtual RowBuffer nextRow() = 0;
    // The row cursor nextRow steps, when it is nothing more than that: the
    // merge then steps it itself, without a virtual call per row. Null when
    // nextRow does more (the default).
    virtual RowBuffersImp* rowCursor() { return nullptr; }
    virtual std::string getErrorText() const;
    virtual int connect() = 0;
    virtual int start() = 0;
    virtual int stop() = 0;
    virtual int cancel() = 0;
    virtual RHSAgent& getAgent() = 0;
    virtual TableInfo& getTableInfo() = 0;
    virtual TableInfo& getTableInfo2() { return getTableInfo(); }
    // The decision the stream's reader shares with the other side's reader
    // on skipping unchanged rows in a delta run (DeltaSkipDecision.h); set
    // before start. A stream that was given none never trusts its agent's
    // skip alone. Streams that read no agent ignore it.
    virtual void shareDeltaSkipDecision(const DeltaSkipDecision&) { }

    // Under the state lock: when the state has a bit of mask it becomes
    // newState and the answer is 0; otherwise 1 when it has a bit of
    // elseMask, 2 when not.
    int change(uint32_t mask, uint32_t elseMask, uint32_t newState);
    uint32_t getState() const;
    // Sets the state whatever it was (cancel, and a thread's own ending).
    void setState(uint32_t newState);

    // The public operations: guarded entry, the variant's operation, guarded
    // exit (which leaves alone a state the stream thread or cancel set).
    int guardedConnect();
    int guardedStart();
    int guardedStop();
    int guardedCancel();

    bool isCancelled() const;
    // Read without a lock after every row: inline, so it costs a load.
    bool hasError() const { return error_.load(std::memory_order_acquire); }
    void setError(const std::string& text);

    const std::string& getName() const { return name_; }
    int getSide() const { return side_; }
    const char* getSideName() const { return sideName_; }
    const PairRunContext& getWorkItem() const { return workItem_; }
    RunState& getRunState() { return runState_; }
    // The runnable of the thread that made the stream (may be empty) and the
    // id hash of that thread, the "parent" of the stream thread's log lines.
    const RWRunnable& getCreator() const { return creator_; }
    unsigned getCreatorThreadHash() const { return creatorThreadHash_; }

private:
    int guarded(uint32_t mask, uint32_t elseMask, uint32_t running, uint32_t after, int (RHSImp::*operation)(),
                int refusedResult);

    mutable RWMutexLock stateLock_;
    mutable RWMutexLock errorLock_; // guards errorText_
    // Set after the text, read without the lock: the merge asks after every row.
    std::atomic<bool> error_{false};
    std::string errorText_;
    int side_;
    const char* sideName_;
    std::string name_;
    RWRunnable creator_;
    unsigned creatorThreadHash_;
    PairRunContext workItem_;
    uint32_t state_ = stateInitial;
    RunState runState_;
};
