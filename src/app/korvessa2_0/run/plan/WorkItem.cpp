/*
 * Keeps the state of one compare pair's run in a shared WorkItemImp body, so every copy of an item
 * sees and changes the same fields through imp(). The body holds the pair, the side connections,
 * the session parameters, a pointer to the options in use, the run id with its run-state manager
 * and compare-pair record, and the times and retry marks that the runner thread writes.
 * checkRunSettings tests the pair against the sort and partition settings before it runs.
 * retryWaitMs turns the sort-memory retry marks into a wait in milliseconds.
 */
#include "app/korvessa2_0/run/plan/WorkItem.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWMutexLock.h"

class WorkItemImp : public RWBodyBase {
public:
    // An item made outside a plan uses its own options and starts as run (0, 0, 0). runStateMgr is
    // built from the runId member, and that works only because runId is declared above it.
    explicit WorkItemImp(const QVComparePair& pair)
        : comparePair(pair), runOptions(&ownRunOptions), runId(0, 0, 0), runStateMgr(runId),
          comparePairInfo(0, 0, 0, pair.getName())
    { }
    // The compare-pair record is made from the given id and from the job and group records, so its
    // report and statistics belong to that run from the start.
    WorkItemImp(const QVComparePair& pair, const QVConnection& source, const QVConnection& target,
                const SessionParams& params, RunOptions& options, const RunID& id, const GroupInfo& group,
                const JobInfo& job)
        : comparePair(pair), sessionParams(params), runOptions(&options), srcConnection(source), targConnection(target),
          runId(id), runStateMgr(id),
          comparePairInfo(id.getRunId(), id.getGroupNum(), id.getComparePairNum(), pair.getName(), job, group),
          jobInfo(job), groupInfo(group)
    { }

    bool checkRunSettings() const;
    int64_t getRetryWaitMs() const;

    QVComparePair comparePair;
    SessionParams sessionParams;
    // The options the item reads: the run job's field for an item of a plan,
    // else ownRunOptions.
    RunOptions ownRunOptions;
    // Never null. It points either at ownRunOptions or at the options the plan passed in.
    RunOptions* runOptions;
    QVConnection srcConnection;
    QVConnection targConnection;
    bool nullsHigh = false;
    // Confirm step times.
    RWDateTime coosStart{RWDateTime::setNull};
    RWDateTime coosStop{RWDateTime::setNull};
    RunID runId;
    RunStateMgr runStateMgr;
    ComparePairInfo comparePairInfo;
    JobInfo jobInfo;
    GroupInfo groupInfo;
    RWRunnable runnable;
    // The runnable is set by the item's runner thread and read by a cancel
    // on another thread.
    mutable RWMutexLock runnableLock;
    RWDateTime initialCompareStart{RWDateTime::setNull};
    RWDateTime initialCompareStop{RWDateTime::setNull};

    // Sort-memory retries and sort times.
    bool retrying = false;
    int32_t retryCount = 0;
    // Seconds since the epoch. getRetryWaitMs compares it with serverClock.
    int64_t retryStart = 0;
    RWDateTime srcSortStart{RWDateTime::setNull};
    RWDateTime srcSortStop{RWDateTime::setNull};
    RWDateTime targSortStart{RWDateTime::setNull};
    RWDateTime targSortStop{RWDateTime::setNull};
};

namespace {

// Error codes of the service's error table; the parameter is the pair's name.
enum : int {
    ErrEnscribeWithUserKeysSortServer = 203,
    ErrEnscribeWithUserKeysDoCoosStep = 204,
    ErrDeltaProcessingSortServer = 212,
    ErrEnscribeServerSortWithPredicate = 215,
    ErrSQLMPServerSortWithPredicate = 216,
};

// These are compared whole with each side's catalog name and connection type below, and only an
// exact match counts.
const char kEnscribeCatalog[] = "Enscribe...";
const char kNonStopType[] = "tandemNSK";

// Only the first range counts. For example, an empty first range followed by a set second range
// counts as not set.
bool firstRangeSet(const std::vector<QVEnscribePartition>& ranges)
{
    return !ranges.empty() && !ranges.front().isEmpty();
}

// The same first-element rule applies to where clauses: only the first clause's text is tested.
bool firstPredicateSet(const std::vector<QVWhereClause>& clauses)
{
    return !clauses.empty() && !clauses.front().getWhereClause().empty();
}

// The server's cached clock; the system clock when no server runs.
int64_t serverClock()
{
    const KorvessaServer* server = KorvessaServer::getInstance();
    // Falls back to time() so that a wait can be computed even when no server instance exists.
    return server ? server->now() : int64_t(std::time(nullptr));
}

} // namespace

bool WorkItemImp::checkRunSettings() const
{
    const QVComparePair& pair = comparePair;
    const std::string name = pair.getName();
    // Unsorted input in the session parameters is what every rule below treats as the server doing
    // the sort.
    const bool serverSorts = sessionParams.isUnsortedInput();
    const bool srcEnscribe = pair.getSrcCatalogName() == kEnscribeCatalog;
    const bool targEnscribe = pair.getTargCatalogName() == kEnscribeCatalog;
    const bool srcNonStop = srcConnection.getType() == kNonStopType;
    const bool targNonStop = targConnection.getType() == kNonStopType;

    // Each broken rule is added to this one set, so all of them appear together in a single report
    // line instead of only the first.
    SoapError errors("no name");
    bool ok = true;
    // Take a pair whose keys are not system-mapped and whose Enscribe source has no key name. With
    // sorted input it gets 203. With unsorted input and the confirm step not skipped it gets 204.
    // With unsorted input and the confirm step skipped it passes.
    if (!pair.isPkeySystemMapped() &&
        ((srcEnscribe && pair.getSrcPkeyName().empty()) || (targEnscribe && pair.getTargPkeyName().empty()))) {
        if (!serverSorts) {
            errors.add(ErrEnscribeWithUserKeysSortServer, name.c_str());
            ok = false;
        } else if (!sessionParams.isSkipCoosStep()) {
            errors.add(ErrEnscribeWithUserKeysDoCoosStep, name.c_str());
            ok = false;
        }
    }
    // Only the source's connection type matters for delta processing; a NonStop target alone never
    // triggers 212.
    if (srcNonStop && pair.getDeltaProcessingEnabled() && !serverSorts) {
        errors.add(ErrDeltaProcessingSortServer, name.c_str());
        ok = false;
    }
    // A side counts as partitioned only when it has partitions and a partition id of 1 or more is
    // chosen. A side with partitions but id 0 is not partitioned.
    const bool partitioned = (pair.hasSrcPartitions() && pair.getSrcPartitionId() >= 1) ||
                             (pair.hasTargPartitions() && pair.getTargPartitionId() >= 1);
    if ((srcNonStop || targNonStop) && serverSorts && partitioned) {
        // Enscribe on either side switches the test from where clauses to key ranges. So an
        // Enscribe pair that has a set where clause but no range passes.
        if (srcEnscribe || targEnscribe) {
            if (firstRangeSet(pair.getSrcEnscribePartitions()) || firstRangeSet(pair.getTargEnscribePartitions())) {
                errors.add(ErrEnscribeServerSortWithPredicate, name.c_str());
                ok = false;
            }
        } else if (firstPredicateSet(pair.getSrcWhereClauses()) || firstPredicateSet(pair.getTargWhereClauses())) {
            errors.add(ErrSQLMPServerSortWithPredicate, name.c_str());
            ok = false;
        }
    }
    // Nothing is written to the report when every rule holds.
    if (!ok)
        comparePairInfo.getReport().printf("Compare pair run failed with: (%s)\n", errors.getMessage());
    return ok;
}

int64_t WorkItemImp::getRetryWaitMs() const
{
    // Reads the interval from the session parameters and the clock at the time of the call, so
    // each call gives a smaller wait until it reaches 0.
    return WorkItem::retryWaitMs(retrying, sessionParams.getMemoryRetryInterval(), retryStart, serverClock());
}

int64_t WorkItem::retryWaitMs(bool retrying, int32_t intervalSeconds, int64_t retryStart, int64_t now)
{
    // Take an interval of 30, a start of 1000 and now 1012. Elapsed is 12, so the wait is (30 -
    // 12) * 1000 = 18000 ms. At now 1030 elapsed equals the interval and the wait is 0.
    if (!retrying || intervalSeconds <= 0)
        return 0;
    const int64_t elapsed = now - retryStart;
    return elapsed < intervalSeconds ? (intervalSeconds - elapsed) * 1000 : 0;
}

WorkItem::WorkItem() = default;
WorkItem::WorkItem(const QVComparePair& pair) : RWHandleBase(new WorkItemImp(pair))
{ }
WorkItem::WorkItem(const QVComparePair& pair, const QVConnection& srcConnection, const QVConnection& targConnection,
                   const SessionParams& sessionParams, RunOptions& runOptions, const RunID& runId,
                   const GroupInfo& groupInfo, const JobInfo& jobInfo)
    : RWHandleBase(
          new WorkItemImp(pair, srcConnection, targConnection, sessionParams, runOptions, runId, groupInfo, jobInfo))
{
    // The pair's id is written into the record's running statistics while the stats handle's lock
    // is held.
    RunningComparePairStatsHandle& stats = imp().comparePairInfo.getStatsHandle();
    StatsHandleLock lock(stats);
    stats.stats()->id = pair.getId();
}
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
    // Every body comes from the constructors above as a WorkItemImp. An empty handle has no body
    // to cast.
    return static_cast<WorkItemImp&>(body());
}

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
    return *imp().runOptions;
}
// Copies into the options the item points at. For an item of a plan those are the run job's own
// options field, so every other item pointing at it sees the change.
void WorkItem::setRunOptions(const RunOptions& options)
{
    *imp().runOptions = options;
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
AgentRequest WorkItem::agentRequest() const
{
    const WorkItemImp& item = imp();
    AgentRequest request(item.comparePair, item.srcConnection, item.targConnection, item.sessionParams, item.nullsHigh);
    // The change ids of a base that was not in sync let no rows stay out.
    request.setWithDeltaBase(item.comparePair.getDeltaBaseProblem().empty());
    return request;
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
ComparePairInfo& WorkItem::getComparePairInfo() const
{
    return imp().comparePairInfo;
}
void WorkItem::setRunId(const RunID& runId)
{
    // Assigns the id first, then remakes the run-state manager and the compare-pair record from
    // it. The record takes the item's current job and group records, which are empty handles for
    // an item made outside a plan.
    WorkItemImp& item = imp();
    item.runId = runId;
    item.runStateMgr = RunStateMgr(runId);
    item.comparePairInfo = ComparePairInfo(runId.getRunId(), runId.getGroupNum(), runId.getComparePairNum(),
                                           item.comparePair.getName(), item.jobInfo, item.groupInfo);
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

// --- run plan

JobInfo WorkItem::getJobInfo() const
{
    return imp().jobInfo;
}
GroupInfo WorkItem::getGroupInfo() const
{
    return imp().groupInfo;
}
RWRunnable WorkItem::getRunnable() const
{
    // The runner thread sets the runnable while a cancel on another thread reads it. The copy is
    // returned while the lock is held.
    RWMutexLock::LockGuard guard(imp().runnableLock);
    return imp().runnable;
}
void WorkItem::setRunnable(const RWRunnable& runnable)
{
    RWMutexLock::LockGuard guard(imp().runnableLock);
    imp().runnable = runnable;
}
RWDateTime WorkItem::getInitialCompareStart() const
{
    return imp().initialCompareStart;
}
RWDateTime WorkItem::getInitialCompareStop() const
{
    return imp().initialCompareStop;
}
void WorkItem::setInitialCompareStart(const RWDateTime& time)
{
    imp().initialCompareStart = time;
}
void WorkItem::setInitialCompareStop(const RWDateTime& time)
{
    imp().initialCompareStop = time;
}
bool WorkItem::checkRunSettings() const
{
    return imp().checkRunSettings();
}
int64_t WorkItem::getRetryWaitMs() const
{
    return imp().getRetryWaitMs();
}
