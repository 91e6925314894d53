#pragma once
// The body of RunningWorkItem: one work item being executed on its runner
// thread, with the steps its operations are built from. Every step runs on
// that thread. A step that fails writes its message into the compare pair's
// report, adds one to errorCount and answers false (writeSubmitted and
// openOOSOutput only log and leave the count to their caller); no step throws
// on its own. The caller decides what else to do.
//
// Log lines (logInfo, logError) read "RunningWorkItemImp::<operation>()
// (threadId=<id>, runid=(r, g, p)) <text>".
//
// The fields are public: the operations of the item (the comparison, the
// review and the out-of-sync XML export) live in files of their own and use
// them as the steps do.
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/reply/MetaTableDescription.h"
#include "app/korvessa2_0/engine/DeltaInfo.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/NSortResources.h"
#include "app/korvessa2_0/compare/coos/COOS.h"
#include "app/korvessa2_0/compare/oos/COOSOutput.h"
#include "app/korvessa2_0/compare/oos/COOSFileOutput.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/run/plan/ComparePairInfo.h"
#include "app/korvessa2_0/run/plan/GroupInfo.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/state/RunState.h"
#include "app/korvessa2_0/settings/SessionParams.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWRunnableSelf.h"

class RunningWorkItemImp : public RWBodyBase {
public:
    // Takes the item's infos, run id and settings, the trace flag (bit 8 of
    // the server's trace flags) and the calling thread's runnable.
    RunningWorkItemImp(const WorkItem& workItem, const std::string& operation);
    ~RunningWorkItemImp() override;

    // The three operations (files of their own).
    void doCompare();
    void doReviewOOS();
    void doGenerateOOSXML();

    // Steps.
    // Registers the item with its compare pair's run-state manager as running
    // on this thread; answers the item's state.
    RunState registerRunState();
    // True when the pair's statistics say cancelled; then ends the pair's
    // initial-compare phase as cancelled (again on every positive answer,
    // which changes nothing once the phase is ended).
    bool isCancelled();
    // "Submitted" lines into the job and group reports, then opens the pair's
    // report and writes its head; false (logged) when it does not open.
    bool writeSubmitted();
    // side: 0 source, 1 target.
    bool startRHSAgent(int side, RHS& stream);
    bool getTableDescriptions(int side, RHS& stream, const QVComparePair& pair, MetaTableDescription& description);
    // The two steps above in two parts: the agent's work (any thread), then
    // the verdict on its outcome (the runner thread: report, error count).
    // connected: the stream's connect answer; reply: null when the agent
    // failed to describe the table.
    bool agentStarted(int side, RHS& stream, int connected);
    static std::unique_ptr<MetaResult> fetchTableDescription(int side, RHS& stream, const QVComparePair& pair);
    bool tableDescribed(int side, RHS& stream, std::unique_ptr<MetaResult> reply, MetaTableDescription& description);
    // Both sides' agents started (each with its "Initial Compare" agent
    // information) and both tables described, the target's work on a helper
    // thread beside the source's; the report, the error count and the
    // answer are those of the four steps above in turn (source start, target
    // start, source description, target description). RunningWorkItemBothSides.cpp.
    bool openBothSides(RHS& source, RHS& target, const QVComparePair& pair, MetaTableDescription& sourceDescription,
                       MetaTableDescription& targetDescription);
    // Both streams started side by side; on a failure the report names the
    // first side (source before target) that could not start.
    bool startBothStreams(RHS& source, RHS& target);
    bool checkSystemMapping(RHS& source, RHS& target, const MetaTableDescription& sourceDescription,
                            const MetaTableDescription& targetDescription, QVComparePair& pair);
    bool validateMapping(RHS& source, RHS& target, const MetaTableDescription& sourceDescription,
                         const MetaTableDescription& targetDescription, const QVComparePair& pair);
    // Decides WorkItem::setNullsHigh from the agents' "SortNull" items.
    void setNullOrdering(RHS& source, RHS& target);
    // The confirm step in the form the profile asks for: skipped, concurrent
    // with the initial compare, or serial over a spool file beside the pair's
    // out-of-sync file.
    COOS mkCOOS(const TableInfo& source, const TableInfo& target);
    // What mkCOOS makes: skipped, or the spool path (empty when concurrent).
    struct COOSForm {
        bool skip = false;
        std::string spoolPath;
    };
    COOSForm coosForm() const;
    // The pair's out-of-sync file, open (first) or not (logged).
    std::pair<bool, COOSFileOutput> openOOSOutput();
    // Loads the pair's latest previous run into the record (on its connection).
    bool loadPreviousRun(QVComparePairRuns& record);
    // Replaces the pair's delta partitions by those of this run, source first.
    void recordDeltaPartitions(const std::vector<DeltaInfo>& source, const std::vector<DeltaInfo>& target);

    // Phases of the pair's statistics (bits as ComparePairStatsCounters).
    void enterPhase(uint32_t bits);
    // Ends the phase with the current error count, out-of-sync count and
    // cancelled flag.
    void endPhase(uint32_t bits);
    // Ends the initial-compare phase, then the sorting phase.
    void endBothPhases();
    // The work item's initial-compare stop time becomes now.
    void setStopTime();
    // Called from a catch block: the exception being handled (cancellation
    // aside) is logged and counted as one error, the stop time set and the
    // initial-compare phase ended (the sorting phase too when asked); the
    // report gets its "Unexpected ..." line when asked.
    void caughtUnexpected(const char* operation, bool bothPhases, bool toReport);
    // The pair was cancelled while it ran: logged, stop time set, the
    // initial-compare phase ended (the sorting phase too when asked), the
    // report closed with its cancellation line and the job's completion line,
    // the run state cancelled. The caller passes the cancellation on.
    void caughtCancellation(const char* operation, bool bothPhases);

    // Log lines of the item (see above); trace lines only when trace is set.
    void logInfo(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void logError(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void logTrace(const char* operation, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Writes the message into the pair's report and counts one error; false.
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // "source" for side 0, "target" for side 1.
    static const char* sideName(int side);

    // Fields, in order.
    std::string name; // "<operation>(runid=(r, g, p))", the run-state participant name
    WorkItem workItem;
    RunState runState; // empty until registerRunState
    JobInfo jobInfo;
    GroupInfo groupInfo;
    ComparePairInfo comparePairInfo;
    RunID runId;
    SessionParams sessionParams;
    bool trace;
    RWRunnableSelf runnable; // the runner thread's runnable
    unsigned long threadId; // its numeric id, as log lines show it
    // Reset by each operation as it starts.
    int32_t errorCount = 0;
    bool cancelled = false;
    uint64_t rowsCompared = 0;
    // The pair's out-of-sync total, owned by its ComparePairInfo (which stores
    // it in the statistics when the pair ends); reset with the counters above.
    uint64_t& outOfSync() const { return comparePairInfo.outOfSyncTotal(); }

    // Zeroes the counters above.
    void resetCounts();

    // --- comparison: the merge, sort memory, completion (RunningWorkItemCompare.cpp,
    // RunningWorkItemInitialCompare.cpp, RunningWorkItemSortRetry.cpp, RunningWorkItemReview.cpp)
    // The merge of the two streams into the out-of-sync output (see
    // InitialCompareMerge), counted into the fields above; answers the error count.
    int32_t initialCompare(RHS& source, const TableInfo& sourceInfo, RHS& target, const TableInfo& targetInfo,
                           COOSOutput& output);
    // Waits out what is left of the item's retry interval (in slices, looking
    // for a cancellation of the pair before each), then reserves unless one
    // was seen; true when the pair was cancelled during the wait. The
    // reservation's status tells the rest; a shortage writes the "Will retry
    // later" lines into the job and group reports.
    bool nsortAcquireResources(NSortResources& reservation);
    // True when a cancellation of the pair was seen before a slice.
    bool sleepBeforeRetry(uint64_t milliseconds);
    // False after a failed reservation: its text in the pair's report, one
    // error, phase 2 entered and ended with it.
    bool checkReservation(NSortResources& reservation);

private:
    struct CompareParts;
    // The reservation; an exception other than a cancellation is logged and
    // finishes the pair with one error (false).
    bool reserveSortMemory(NSortResources& reservation, bool& waitCancelled);
    // Steps 9 to 21 of the comparison, with the inner handlers.
    void compareStreams(NSortResources& reservation, CompareParts& parts);
    // Stops the confirm step and both streams and ends both phases.
    void compareErrorStop(CompareParts& parts);
    // The review's work once the pair's report is open.
    void reviewPreviousRun();
    // A pair that cannot be compared at all (its report does not open, or
    // the reservation threw): phase 2 entered and ended with one error, the
    // completion line in the job and group reports, state_error.
    void finishWithOneError();
    // The completion: job and group lines, the pair report's last line, the
    // final run state, the final trace and a dangling cancellation.
    void complete(const char* operation);
    void finalExit(const char* operation);
    // A connection of the repository pool; an unconnected one (whose record
    // operations answer a failure) when there is no pool.
    static DBConnection repositoryConnection();

private:
    void vlogLine(int kind, const char* operation, const char* format, va_list args)
        __attribute__((format(printf, 4, 0)));
};
