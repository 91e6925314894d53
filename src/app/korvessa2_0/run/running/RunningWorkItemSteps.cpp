// The steps that register the item, notice a cancellation and announce the
// compare pair in the reports.
#include <ctime>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWDateTime.h"

namespace {

// isCancelled reads this value of the statistics state as a cancellation.
constexpr int32_t kStatsCancelled = 2;

} // namespace

// Hands the runnable to the work item and registers a new participant under the item's name. It
// records the thread id and sets the participant running. The result is kept in runState and
// returned as a copy that shares the same participant. The manager's answer to the running state
// is not looked at.
RunState RunningWorkItemImp::registerRunState()
{
    workItem.setRunnable(runnable);
    runState = workItem.getRunStateMgr().newRunState(name);
    runState.setThread(unsigned(threadId));
    runState.setState(RunState::state_running);
    return runState;
}

bool RunningWorkItemImp::isCancelled()
{
    RunningComparePairStatsHandle& stats = comparePairInfo.getStatsHandle();
    int32_t state;
    {
        // The lock is held only while the state is read; the steps taken on a cancel run without
        // it.
        StatsHandleLock lock(stats);
        state = stats.getState();
    }
    // Any other state returns false and changes nothing.
    if (state != kStatsCancelled)
        return false;
    // On a cancel, the stop time is set, the initial-compare phase is started, and the status is
    // set with 0 errors and the cancelled flag.
    setStopTime();
    stats.startPhase(ComparePairStatsCounters::phaseInitialCompare);
    comparePairInfo.setStatus(0, true, ComparePairStatsCounters::phaseInitialCompare);
    if (trace)
        Logger::log(logger, Logger::Info, 0, "RunningWorkItemImp::%s() (threadId=%lu, %s) Cancelled", name.c_str(),
                    threadId, runId.asString().c_str());
    return true;
}

// Returns false only when the pair's report cannot be opened. The job and group "Submitted" lines
// have already been written by then.
bool RunningWorkItemImp::writeSubmitted()
{
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
    const int year = t.tm_year + 1900;
    const int month = t.tm_mon + 1;
    const std::string pairName = workItem.getComparePair().getName();
    const std::string runText = runId.asString();

    RunningJobStatsHandle& jobStats = jobInfo.getStatsHandle();
    RunningGroupStatsHandle& groupStats = groupInfo.getStatsHandle();
    // The job and group handles both expose JobStatsCounters; executed and total give the "n of m"
    // in each line.
    const JobStatsCounters& jobCounts = *jobStats.stats();
    const JobStatsCounters& groupCounts = *groupStats.stats();
    jobInfo.getReport().printf("%04d-%02d-%02d %02d:%02d:%02d. Submitted (%d of %d) Group (%s), Compare Pair (%s) "
                               "RunId (%s).\n",
                               year, month, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(jobCounts.executed),
                               int(jobCounts.total), groupStats.getName().c_str(), pairName.c_str(), runText.c_str());
    groupInfo.getReport().printf("%04d-%02d-%02d %02d:%02d:%02d. Submitted (%d of %d) Compare Pair (%s) RunId (%s).\n",
                                 year, month, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(groupCounts.executed),
                                 int(groupCounts.total), pairName.c_str(), runText.c_str());

    Report& report = comparePairInfo.getReport();
    if (!report.open()) {
        logError("writeSubmitted", "File open error (%s)", report.getLastError().c_str());
        return false;
    }
    const QVComparePair& pair = workItem.getComparePair();
    // The banner, run parameters and profile are written only after the report opened
    // successfully.
    report.writeBanner();
    report.writeRunParameters(workItem);
    report.writeProfile(pair.getProfile(), workItem.getRunOptions(), pair.getDeltaProcessingEnabled(),
                        pair.getDeltaStartTime());
    return true;
}
