#pragma once
// One compare pair of a job run: what a runner thread executes. Copies share
// one body; an empty handle (no body) exists for containers and must not be
// asked for anything.
//
// So far the item carries its compare pair; the run's connections, session
// parameters, run options, run states and times join it as the run needs them.
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/ComparePairInfo.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/options/RunOptions.h"
#include "app/korvessa2_0/run/state/RunStateMgr.h"
#include "app/korvessa2_0/service/params/SessionParams.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class WorkItemImp;

class WorkItem : public RWHandleBase {
public:
    // An empty handle.
    WorkItem();
    // An item of the given compare pair, sharing its body.
    explicit WorkItem(const QVComparePair& pair);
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

private:
    WorkItemImp& imp() const;
};
