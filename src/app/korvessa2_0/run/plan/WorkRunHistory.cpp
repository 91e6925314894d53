// Publication of the run's live statistics and the run's history.
#include <algorithm>
#include <type_traits>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/run/plan/WorkImp.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "app/korvessa2_0/stats/history/QVGroupRuns.h"
#include "app/korvessa2_0/stats/history/QVJobRuns.h"
#include "app/korvessa2_0/stats/history/RunsUnderWay.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"

namespace {

const int32_t kScheduled = 1;
const int32_t kCancelled = 2;

void schedule(StatsHandle& handle)
{
    StatsHandleLock lock(handle);
    handle.setState(kScheduled);
}

// count per second over the interval, 0 for an empty or reversed one.
uint64_t rate(uint64_t count, const RWDateTime& start, const RWDateTime& stop)
{
    const int64_t elapsed = stop.milliSeconds() - start.milliSeconds();
    return elapsed > 0 ? count * 1000 / static_cast<uint64_t>(elapsed) : 0;
}

bool bothValid(const RWDateTime& start, const RWDateTime& stop)
{
    return start.isValid() && stop.isValid();
}

// The pair counts of a job or group row, as the job and group records share them.
template <class Row> void setPairCounts(Row& row, const JobStatsCounters& counts)
{
    row.setNumComparePairs(counts.total);
    row.setNumComparePairsErrors(counts.withErrors);
    row.setNumComparePairsOOS(counts.withOOS);
    row.setNumComparePairsNoOOS(counts.withNoOOS);
    row.setNumComparePairsCancelled(counts.cancelled);
    row.setCancelled(counts.cancelled > 0);
}

// An item's times, state and figures as its history rows record them.
template <class Counters> struct ItemSnapshot {
    RWDateTime start;
    RWDateTime stop;
    int32_t state = 0;
    Counters counts;
};

// Gives the item its missing times (a missing start becomes now when asked,
// a missing stop the start) and reads them with the state and the figures.
// The times, the state and the figures of a running item change only under
// its lock (a runner starting or ending the item, a cancel, the statistics
// manager copying it), so they are read and set here under that lock too, in
// one hold so that they belong together; a cancel that comes while the
// history is written then sees, and leaves, the settled times.
template <class Handle>
auto settle(Handle& stats, bool startNowWhenMissing) -> ItemSnapshot<std::decay_t<decltype(*stats.stats())>>
{
    StatsHandleLock lock(stats);
    if (startNowWhenMissing && !stats.getStartTime().isValid())
        stats.setStartTime(RWDateTime::now());
    if (!stats.getStopTime().isValid())
        stats.setStopTime(stats.getStartTime());
    return {stats.getStartTime(), stats.getStopTime(), stats.getState(), *stats.stats()};
}

// One compare pair's COMPARE_PAIR_RUNS and COMPARE_PAIR_STATS rows and, for
// a clean delta comparison, its COMPARE_PAIR_DELTAS rows; false at the first
// insert that fails. Missing stop times of the pair become its start time.
bool savePairHistory(DBConnection& connection, const WorkItem& item, int32_t jobId)
{
    ComparePairInfo& info = item.getComparePairInfo();
    RunningComparePairStatsHandle& stats = info.getStatsHandle();
    QVComparePair& pair = item.getComparePair();
    const auto snapshot = settle(stats, false);
    const RWDateTime& start = snapshot.start;
    const RWDateTime& stop = snapshot.stop;
    const RunID runId = stats.getRunId();
    const ComparePairStatsCounters& counts = snapshot.counts;
    const bool cancelled = snapshot.state == kCancelled;

    const uint64_t persistent = counts.insertsOOS + counts.deletesOOS + counts.updatesOOS;
    const uint64_t inSyncAfterInFlight =
        counts.insertsInSyncAfterInFlight + counts.deletesInSyncAfterInFlight + counts.updatesInSyncAfterInFlight;
    const uint64_t inFlight = counts.insertsStillChanging + counts.deletesStillChanging + counts.updatesStillChanging;
    const uint64_t confirmed = persistent + inSyncAfterInFlight + inFlight;
    const uint64_t confirmedBytes = counts.insertsOOSBytes + counts.deletesOOSBytes + counts.updatesOOSBytes +
                                    counts.insertsInSyncAfterInFlightBytes + counts.deletesInSyncAfterInFlightBytes +
                                    counts.updatesInSyncAfterInFlightBytes;

    QVComparePairRuns row;
    row.setConnection(connection);
    row.setRunId(runId.getRunId());
    row.setGroupNum(runId.getGroupNum());
    row.setComparePairNum(runId.getComparePairNum());
    row.setJobId(static_cast<uint32_t>(jobId));
    row.setGroupId(static_cast<uint32_t>(pair.getGroupId()));
    row.setComparePairId(static_cast<uint32_t>(pair.getId()));
    row.setDeltaRunId(static_cast<uint32_t>(pair.getDeltaRunId()));
    row.setStartDate(start);
    row.setStopDate(stop);
    row.setNumRowsCompared(counts.comparisonsExecuted);
    row.setNumErrors(static_cast<uint64_t>(counts.errors.load()));
    if (confirmed > 0) {
        row.setNumRowsOOS(persistent + inFlight);
        row.setNumInserts(counts.insertsOOS);
        row.setNumDeletes(counts.deletesOOS);
        row.setNumUpdates(counts.updatesOOS);
    } else {
        row.setNumRowsOOS(counts.rowsOOS);
        row.setNumInserts(counts.insertsOOSBeforeCOOS);
        row.setNumDeletes(counts.deletesOOSBeforeCOOS);
        row.setNumUpdates(counts.updatesOOSBeforeCOOS);
    }
    row.setOOSFileName(info.getOosFileName());
    row.setOOSXMLDirectory(info.getOosXmlDirectory());
    const std::string xmlName = info.getOosXmlFileName();
    row.setOOSXMLFileName(xmlName.empty() ? std::string() : xmlName + ".oosxml");
    row.setRptFileName(info.getReportFileName());
    row.setCancelled(cancelled);
    if (row.insert() != 0)
        return false;

    QVComparePairStats statsRow(connection);
    statsRow.setRunId(static_cast<int32_t>(runId.getRunId()));
    statsRow.setGroupNum(static_cast<int32_t>(runId.getGroupNum()));
    statsRow.setComparePairNum(static_cast<int32_t>(runId.getComparePairNum()));
    statsRow.setJobId(jobId);
    statsRow.setGroupId(pair.getGroupId());
    statsRow.setComparePairId(pair.getId());
    statsRow.setStartDate(start);
    statsRow.setStopDate(stop);
    statsRow.setNSortSrcTotalRows(counts.rowsIntoSourceSort);
    statsRow.setNSortTargTotalRows(counts.rowsIntoTargetSort);
    statsRow.setNSortSrcTotalBytes(counts.bytesIntoSourceSort);
    statsRow.setNSortTargTotalBytes(counts.bytesIntoTargetSort);
    const uint64_t initRows = std::max<uint64_t>(counts.rowsFromSource, counts.rowsFromTarget);
    const uint64_t initBytes = std::max<uint64_t>(counts.bytesFromSource, counts.bytesFromTarget);
    statsRow.setInitCmpTotalRows(initRows);
    statsRow.setInitCmpTotalBytes(initBytes);
    statsRow.setCoosTotalRows(confirmed);
    statsRow.setCoosTotalBytes(confirmedBytes);
    const RWDateTime srcSortStart = item.getSrcSortStart(), srcSortStop = item.getSrcSortStop();
    if (bothValid(srcSortStart, srcSortStop)) {
        statsRow.setNSortSrcRowsSec(rate(counts.rowsIntoSourceSort, srcSortStart, srcSortStop));
        statsRow.setNSortSrcBytesSec(rate(counts.bytesIntoSourceSort, srcSortStart, srcSortStop));
        statsRow.setNSortSrcStartTime(srcSortStart);
        statsRow.setNSortSrcStopTime(srcSortStop);
    }
    const RWDateTime targSortStart = item.getTargSortStart(), targSortStop = item.getTargSortStop();
    if (bothValid(targSortStart, targSortStop)) {
        statsRow.setNSortTargRowsSec(rate(counts.rowsIntoTargetSort, targSortStart, targSortStop));
        statsRow.setNSortTargBytesSec(rate(counts.bytesIntoTargetSort, targSortStart, targSortStop));
        statsRow.setNSortTargStartTime(targSortStart);
        statsRow.setNSortTargStopTime(targSortStop);
    }
    statsRow.setInitCmpRowsSec(rate(initRows, start, stop));
    statsRow.setInitCmpBytesSec(rate(initBytes, start, stop));
    statsRow.setInitCmpStartTime(start);
    statsRow.setInitCmpStopTime(stop);
    const RWDateTime coosStart = item.getCOOSStart(), coosStop = item.getCOOSStop();
    if (bothValid(coosStart, coosStop)) {
        statsRow.setCoosRowsSec(rate(confirmed, coosStart, coosStop));
        statsRow.setCoosBytesSec(rate(confirmedBytes, coosStart, coosStop));
        statsRow.setCoosStartTime(coosStart);
        statsRow.setCoosStopTime(coosStop);
    }
    if (statsRow.insert() != 0)
        return false;

    if (pair.getDeltaProcessingEnabled() && counts.errors == 0 && !cancelled) {
        for (QVComparePairDeltas& delta : pair.getDeltaPartitions()) {
            delta.setConnection(connection);
            const int inserted = delta.insert();
            // The records stay with the pair as long as its run job: they
            // must not keep the pooled connection past this step.
            delta.setConnection(DBConnection());
            if (inserted != 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool WorkImp::publishStats()
{
    RunningJobStatsHandle& jobStats = jobInfo_.getStatsHandle();
    schedule(jobStats);
    StatsMgrJobStats entry(jobStats);
    for (GroupInfo& group : groupInfos_) {
        RunningGroupStatsHandle& groupStats = group.getStatsHandle();
        schedule(groupStats);
        entry.addGroup(StatsMgrGroupStats(groupStats));
    }
    for (WorkItem& item : workItems_) {
        RunningComparePairStatsHandle& pairStats = item.getComparePairInfo().getStatsHandle();
        {
            StatsHandleLock lock(pairStats);
            pairStats.setState(kScheduled);
            pairStats.stats()->phaseBits = ComparePairStatsCounters::phaseInitializing;
        }
        const uint32_t groupNum = item.getRunId().getGroupNum();
        if (groupNum >= 1 && groupNum <= entry.groupCount()) {
            StatsMgrGroupStats group = entry.group(groupNum - 1);
            group.addPair(pairStats);
        }
    }
    if (StatsMgr* manager = StatsMgr::getInstance())
        manager->addJob(entry, statsGuard_);
    return true;
}

bool WorkImp::saveRunHistory()
{
    historyBusy_ = false;
    historyFailure_.clear();
    Persistence* persistence = Persistence::getInstance();
    if (!persistence) {
        historyFailure_ = "no repository";
        return false;
    }
    // Asked before the transaction begins: a statement on a missing table
    // would fail inside it and take the history with it.
    const bool traced = RunsUnderWay::tableReady(*persistence);
    DBConnection connection(*persistence);
    DBTransaction transaction(connection);
    const int32_t jobId = job_.getId();
    bool ok = !transaction.beginFailed();

    // The job row; its statistics get their missing times now.
    RunningJobStatsHandle& jobStats = jobInfo_.getStatsHandle();
    const auto job = settle(jobStats, true);
    if (ok) {
        QVJobRuns row(connection);
        row.setRunId(jobStats.getRunId().getRunId());
        row.setJobId(static_cast<uint32_t>(jobId));
        row.setStartDate(job.start);
        row.setStopDate(job.stop);
        setPairCounts(row, job.counts);
        row.setRptFileName(jobInfo_.getReportFileName());
        ok = row.insert() == 0;
    }

    for (GroupInfo& group : groupInfos_) {
        if (!ok)
            break;
        RunningGroupStatsHandle& groupStats = group.getStatsHandle();
        const auto groupRun = settle(groupStats, false);
        QVGroupRuns row(connection);
        row.setRunId(groupStats.getRunId().getRunId());
        row.setGroupNum(groupStats.getRunId().getGroupNum());
        row.setJobId(static_cast<uint32_t>(jobId));
        row.setGroupId(static_cast<uint32_t>(group.getGroupId()));
        row.setStartDate(groupRun.start);
        row.setStopDate(groupRun.stop);
        setPairCounts(row, groupRun.counts);
        row.setRptFileName(group.getReportFileName());
        ok = row.insert() == 0;
    }

    for (const WorkItem& item : workItems_) {
        if (!ok)
            break;
        ok = savePairHistory(connection, item, jobId);
    }

    // The run's trace goes with its history rows, in the same transaction:
    // a run is either under way or stored, never both and never neither. A
    // repository without the table stores the history alone.
    if (ok && traced)
        ok = RunsUnderWay::clear(connection, jobStats.getRunId().getRunId());

    if (ok) {
        const RWDBStatus committed = transaction.commit();
        ok = connection.isValid() && committed.isValid();
    }
    if (!ok) {
        historyBusy_ = connection.isBusy();
        historyFailure_ = connection.hasError() ? connection.describeFailure() : "a row was refused";
        transaction.rollback();
    }
    return ok;
}

bool WorkImp::markUnderWay()
{
    Persistence* persistence = Persistence::getInstance();
    if (!persistence)
        return false;
    if (!RunsUnderWay::tableReady(*persistence))
        return false;
    DBConnection connection(*persistence);
    const uint32_t runId = jobInfo_.getStatsHandle().getRunId().getRunId();
    if (RunsUnderWay::mark(connection, runId, static_cast<uint32_t>(job_.getId()), RWDateTime::now(),
                           static_cast<int32_t>(workItems_.size())))
        return true;
    Logger::log(logger, Logger::Error, 0,
                "Run %u: its start could not be recorded; a crash would leave no trace of it.", runId);
    return false;
}

bool WorkImp::clearUnderWay()
{
    Persistence* persistence = Persistence::getInstance();
    if (!persistence)
        return false;
    if (!RunsUnderWay::tableReady(*persistence))
        return false;
    DBConnection connection(*persistence);
    const uint32_t runId = jobInfo_.getStatsHandle().getRunId().getRunId();
    if (RunsUnderWay::clear(connection, runId))
        return true;
    Logger::log(logger, Logger::Error, 0,
                "Run %u: its start record could not be removed; the next start reports it as interrupted.", runId);
    return false;
}
