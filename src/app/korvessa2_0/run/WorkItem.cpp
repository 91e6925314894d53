/*
 * Gives a work item a shared body holding one compare pair's run settings, connections, timing and
 * sort-memory retry state. The body also holds the item's run id and the run-state manager and
 * run-time record built from it. Copies share the body, so a setter called through one copy is
 * seen through all of them. A new item starts with run id (0, 0, 0) and null times, and setRunId
 * rebuilds the manager and record for a new id.
 */
#include "app/korvessa2_0/run/WorkItem.h"

#include "platform/kit/RWBodyBase.h"

class WorkItemImp : public RWBodyBase {
public:
    // runId is declared before runStateMgr, so runStateMgr(runId) sees an initialised id; the
    // record starts as (0, 0, 0) under the pair's name.
    explicit WorkItemImp(const QVComparePair& pair)
        : comparePair(pair), runId(0, 0, 0), runStateMgr(runId), comparePairInfo(0, 0, 0, pair.getName())
    { }

    QVComparePair comparePair;
    SessionParams sessionParams;
    RunOptions runOptions;
    QVConnection srcConnection;
    QVConnection targConnection;
    bool nullsHigh = false;
    // Confirm step times.
    RWDateTime coosStart{RWDateTime::setNull};
    RWDateTime coosStop{RWDateTime::setNull};
    RunID runId;
    RunStateMgr runStateMgr;
    ComparePairInfo comparePairInfo;

    // Sort-memory retries and sort times.
    bool retrying = false;
    // Counts sort-memory reservation retries; starts at 0.
    int32_t retryCount = 0;
    // Seconds since the epoch, as setRetryStart takes it.
    int64_t retryStart = 0;
    // Each sort time is null until it is set.
    RWDateTime srcSortStart{RWDateTime::setNull};
    RWDateTime srcSortStop{RWDateTime::setNull};
    RWDateTime targSortStart{RWDateTime::setNull};
    RWDateTime targSortStop{RWDateTime::setNull};
};

WorkItem::WorkItem() = default;
WorkItem::WorkItem(const QVComparePair& pair) : RWHandleBase(new WorkItemImp(pair))
{ }
// Copies the handle only, so both work items share one body.
WorkItem::WorkItem(const WorkItem& other) : RWHandleBase(other)
{ }
WorkItem& WorkItem::operator=(const WorkItem& other)
{
    RWHandleBase::operator=(other);
    return *this;
}
WorkItem::~WorkItem() = default;

WorkItemImp& WorkItem::imp() const
{
    return static_cast<WorkItemImp&>(body());
}

// Returns a reference into the shared body, so callers can change the pair through a const handle.
QVComparePair& WorkItem::getComparePair() const
{
    return imp().comparePair;
}

SessionParams& WorkItem::getSessionParams() const
{
    return imp().sessionParams;
}
void WorkItem::setSessionParams(const SessionParams& params)
{
    imp().sessionParams = params;
}
RunOptions& WorkItem::getRunOptions() const
{
    return imp().runOptions;
}
void WorkItem::setRunOptions(const RunOptions& options)
{
    imp().runOptions = options;
}
QVConnection& WorkItem::getSrcConnection() const
{
    return imp().srcConnection;
}
void WorkItem::setSrcConnection(const QVConnection& connection)
{
    imp().srcConnection = connection;
}
QVConnection& WorkItem::getTargConnection() const
{
    return imp().targConnection;
}
void WorkItem::setTargConnection(const QVConnection& connection)
{
    imp().targConnection = connection;
}
bool WorkItem::isNullsHigh() const
{
    return imp().nullsHigh;
}
void WorkItem::setNullsHigh(bool nullsHigh)
{
    imp().nullsHigh = nullsHigh;
}

RWDateTime WorkItem::getCOOSStart() const
{
    return imp().coosStart;
}
RWDateTime WorkItem::getCOOSStop() const
{
    return imp().coosStop;
}
void WorkItem::setCOOSStart(const RWDateTime& time)
{
    imp().coosStart = time;
}
void WorkItem::setCOOSStop(const RWDateTime& time)
{
    imp().coosStop = time;
}
const RunID& WorkItem::getRunId() const
{
    return imp().runId;
}
RunStateMgr& WorkItem::getRunStateMgr() const
{
    return imp().runStateMgr;
}
// After setRunId this reference refers to the rebuilt record, but copies taken earlier keep the
// old body.
ComparePairInfo& WorkItem::getComparePairInfo() const
{
    return imp().comparePairInfo;
}
// runId, the state manager and the record are replaced together, so all three keep naming the same
// compare pair.
void WorkItem::setRunId(const RunID& runId)
{
    WorkItemImp& item = imp();
    item.runId = runId;
    item.runStateMgr = RunStateMgr(runId);
    // The record gets the id split into its three numbers, so (7, 2, 3) gives job run 7, group 2
    // and pair 3, under the pair's current name. It starts with fresh statistics and a report with
    // no file name.
    item.comparePairInfo =
        ComparePairInfo(runId.getRunId(), runId.getGroupNum(), runId.getComparePairNum(), item.comparePair.getName());
}

bool WorkItem::isRetrying() const
{
    return imp().retrying;
}
void WorkItem::setRetrying(bool retrying)
{
    imp().retrying = retrying;
}
int32_t WorkItem::getRetryCount() const
{
    return imp().retryCount;
}
void WorkItem::setRetryCount(int32_t count)
{
    imp().retryCount = count;
}
int64_t WorkItem::getRetryStart() const
{
    return imp().retryStart;
}
// The value is stored as given; nothing here checks it against the current time.
void WorkItem::setRetryStart(int64_t secondsSinceEpoch)
{
    imp().retryStart = secondsSinceEpoch;
}
RWDateTime WorkItem::getSrcSortStart() const
{
    return imp().srcSortStart;
}
void WorkItem::setSrcSortStart(const RWDateTime& time)
{
    imp().srcSortStart = time;
}
RWDateTime WorkItem::getSrcSortStop() const
{
    return imp().srcSortStop;
}
void WorkItem::setSrcSortStop(const RWDateTime& time)
{
    imp().srcSortStop = time;
}
RWDateTime WorkItem::getTargSortStart() const
{
    return imp().targSortStart;
}
void WorkItem::setTargSortStart(const RWDateTime& time)
{
    imp().targSortStart = time;
}
RWDateTime WorkItem::getTargSortStop() const
{
    return imp().targSortStop;
}
void WorkItem::setTargSortStop(const RWDateTime& time)
{
    imp().targSortStop = time;
}
