#pragma once
// One compare pair of a job run: what a runner thread executes. Copies share
// one body; an empty handle (no body) exists for containers and must not be
// asked for anything.
//
// The plan makes each item with its compare pair (a handle on the pair inside
// the run's job), the side connections, the session parameters of its
// profile, the run job's options, its run id and the records of its group
// and job; the item refers to the run job's options field itself, so an
// options replacement before dispatch reaches it. The date-times, retry
// fields and flags are written only by the runner thread that runs the item.
#include "app/korvessa2_0/agent/channel/AgentRequest.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/plan/ComparePairInfo.h"
#include "app/korvessa2_0/run/plan/GroupInfo.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/run/state/RunStateMgr.h"
#include "app/korvessa2_0/settings/SessionParams.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"
#include "platform/kit/RWRunnable.h"

class WorkItemImp;

class WorkItem : public RWHandleBase {
public:
    // An empty handle.
    WorkItem();
    // An item of the given compare pair, sharing its body, with options of
    // its own and no job or group record (for callers outside a run plan).
    explicit WorkItem(const QVComparePair& pair);
    // An item of a run plan: options must outlive the item (it is the run
    // job's own options field); the compare-pair record is made for runId
    // and the pair's id goes into its statistics.
    WorkItem(const QVComparePair& pair, const QVConnection& srcConnection, const QVConnection& targConnection,
             const SessionParams& sessionParams, RunOptions& runOptions, const RunID& runId, const GroupInfo& groupInfo,
             const JobInfo& jobInfo);
    WorkItem(const WorkItem& other);
    WorkItem& operator=(const WorkItem& other);
    ~WorkItem() override;

    // The compare pair being compared (a handle on the run's own pair).
    QVComparePair& getComparePair() const;

    // The run settings of the pair (defaults until set) and the run's options.
    SessionParams& getSessionParams() const;
    void setSessionParams(const SessionParams& params);
    RunOptions& getRunOptions() const;
    void setRunOptions(const RunOptions& options);
    // The source and target connections of the pair.
    QVConnection& getSrcConnection() const;
    void setSrcConnection(const QVConnection& connection);
    QVConnection& getTargConnection() const;
    void setTargConnection(const QVConnection& connection);
    // Whether the comparison sorts nulls above every value (false until set).
    bool isNullsHigh() const;
    void setNullsHigh(bool nullsHigh);
    // What an agent's request documents are built from: the pair, the
    // connections, the session parameters and the null order as they are now.
    AgentRequest agentRequest() const;
    // The engine's view of this item (WorkItemRunContext.cpp): the streams,
    // sorts and confirm step take a work item as their run context.
    operator PairRunContext() const;

    // Start and end of the confirm step (null until the step sets them).
    RWDateTime getCOOSStart() const;
    RWDateTime getCOOSStop() const;
    void setCOOSStart(const RWDateTime& time);
    void setCOOSStop(const RWDateTime& time);
    // Run id, run-state manager and compare-pair run information. Until
    // setRunId names the item they are those of run (0, 0, 0).
    const RunID& getRunId() const;
    RunStateMgr& getRunStateMgr() const;
    ComparePairInfo& getComparePairInfo() const;
    // Names the item within its run and makes its run-state manager and its
    // compare-pair information for that id; called before the item runs.
    void setRunId(const RunID& runId);

    // Waiting for sort memory: the mark, the retries made and when the last one
    // began (seconds since the epoch). Only the item's own run thread changes them.
    bool isRetrying() const;
    void setRetrying(bool retrying);
    int32_t getRetryCount() const;
    void setRetryCount(int32_t count);
    int64_t getRetryStart() const;
    void setRetryStart(int64_t secondsSinceEpoch);
    // Start and stop of each side's server-side sort (null until recorded).
    RWDateTime getSrcSortStart() const;
    void setSrcSortStart(const RWDateTime& time);
    RWDateTime getSrcSortStop() const;
    void setSrcSortStop(const RWDateTime& time);
    RWDateTime getTargSortStart() const;
    void setTargSortStart(const RWDateTime& time);
    RWDateTime getTargSortStop() const;
    void setTargSortStop(const RWDateTime& time);

    // --- run plan
    // The records of the item's job and group (empty handles for an item
    // made outside a run plan).
    JobInfo getJobInfo() const;
    GroupInfo getGroupInfo() const;
    // The runner thread's runnable while the item runs (empty until set).
    RWRunnable getRunnable() const;
    void setRunnable(const RWRunnable& runnable);
    // Start and end of the initial compare (null until the comparison sets them).
    RWDateTime getInitialCompareStart() const;
    RWDateTime getInitialCompareStop() const;
    void setInitialCompareStart(const RWDateTime& time);
    void setInitialCompareStop(const RWDateTime& time);
    // Whether the pair may run under the run's settings; false when a NonStop
    // or Enscribe restriction forbids it, with "Compare pair run failed with:
    // (...)" written into the pair's report.
    bool checkRunSettings() const;
    // Milliseconds left of the current sort-memory retry wait (0 when not
    // retrying, without an interval, or when the wait is over).
    int64_t getRetryWaitMs() const;
    // The rule behind it, over explicit values (seconds; now and start since
    // the epoch).
    static int64_t retryWaitMs(bool retrying, int32_t intervalSeconds, int64_t retryStart, int64_t now);

private:
    WorkItemImp& imp() const;
};
