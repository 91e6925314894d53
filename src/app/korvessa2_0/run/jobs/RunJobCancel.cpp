// Cancellation of a running job, one of its groups or one compare pair.
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/jobs/RunJobImp.h"

namespace {

// Read on each cancel call, so a change to the trace setting applies to the next call.
bool traceOn()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_THREADS);
}

// States of the running statistics handles.
const int32_t kScheduled = 1;
// The values cancel returns as the previous state: only a scheduled or running handle is changed
// by the cancel.
const int32_t kRunning = 3;

// A cancel counts as taking effect only when the handle was scheduled or running; any other
// previous state leaves nothing to stop.
bool tookEffect(int32_t previousState)
{
    return previousState == kScheduled || previousState == kRunning;
}

// How long a cancellation request waits to be taken up by its runner thread.
const unsigned long kCancelAcknowledgeMs = 5000;

} // namespace

// The id picks the scope: (r, 0, 0) the whole job, (r, g, 0) group g, (r, g, p) pair p of group g,
// and (r, 0, p) nothing. The answer is true in every case, also when nothing matched or nothing
// took effect.
bool RunJobImp::cancel(const RunID& id)
{
    const bool trace = traceOn();
    if (trace)
        Logger::log(logger, Logger::Info, 0, "RunJobImp::cancel() (%s))", id.asString().c_str());
    const uint32_t groupNum = id.getGroupNum();
    const uint32_t pairNum = id.getComparePairNum();
    std::vector<GroupInfo>& groups = work_.getGroupInfos();
    std::vector<WorkItem> selected;

    if (groupNum == 0 && pairNum == 0) {
        // A job-level cancel also ends the debugging delay after the last item.
        {
            // Done before the job's own cancel is checked, so the delay ends even when the job's
            // statistics were no longer scheduled or running.
            RWMutexLock::LockGuard guard(delayLock_);
            jobCancelled_ = true;
            delayEnd_.signalAll();
        }
        RunningJobStatsHandle& job = work_.getJobInfo().getStatsHandle();
        // A job already past running (or cancelled before) leaves its groups and pairs as they
        // are.
        if (!tookEffect(job.cancel()))
            return true;
        if (trace) {
            const RunID jobId = job.getRunId();
            Logger::log(logger, Logger::Info, 0, "RunJobImp::cancel() Marked job (%d, %d, %d) as cancelled",
                        static_cast<int>(jobId.getRunId()), static_cast<int>(jobId.getGroupNum()),
                        static_cast<int>(jobId.getComparePairNum()));
        }
        bool anyGroup = false;
        for (GroupInfo& group : groups) {
            RunningGroupStatsHandle& stats = group.getStatsHandle();
            // The cancel is evaluated before anyGroup, so every group is cancelled even after one
            // has taken effect; with the operands swapped the short circuit would skip the rest.
            anyGroup = tookEffect(stats.cancel()) || anyGroup;
            if (trace) {
                const RunID groupId = stats.getRunId();
                Logger::log(logger, Logger::Info, 0, "RunJobImp::cancel() Marked group (%d, %d, %d) as cancelled",
                            static_cast<int>(groupId.getRunId()), static_cast<int>(groupId.getGroupNum()),
                            static_cast<int>(groupId.getComparePairNum()));
            }
        }
        // When no group took effect, no pair is touched.
        if (!anyGroup)
            return true;
        selected = work_.getWorkItems();
    } else if (pairNum == 0) {
        // Group numbers count from 1: with 2 groups, group 2 is groups[1] and group 3 is refused
        // here.
        if (groupNum > groups.size())
            return true;
        RunningGroupStatsHandle& stats = groups[groupNum - 1].getStatsHandle();
        if (!tookEffect(stats.cancel()))
            return true;
        if (trace) {
            const RunID groupId = stats.getRunId();
            Logger::log(logger, Logger::Info, 0, "RunJobImp::cancel() Marked group (%d, %d, %d) as cancelled",
                        static_cast<int>(groupId.getRunId()), static_cast<int>(groupId.getGroupNum()),
                        static_cast<int>(groupId.getComparePairNum()));
        }
        // Items belong to the group whose number their pair statistics carry in their run id.
        for (const WorkItem& item : work_.getWorkItems())
            if (item.getComparePairInfo().getStatsHandle().getRunId().getGroupNum() == groupNum)
                selected.push_back(item);
    } else if (groupNum == 0) {
        // A pair without its group names nothing of the run.
        return true;
    } else {
        // Both numbers must match; the run number of the id is not compared.
        for (const WorkItem& item : work_.getWorkItems()) {
            const RunID pairId = item.getComparePairInfo().getStatsHandle().getRunId();
            if (pairId.getGroupNum() == groupNum && pairId.getComparePairNum() == pairNum)
                selected.push_back(item);
        }
    }
    // Every branch that reaches here has marked its job or group cancelled; the pairs follow.
    cancelPairs(selected, trace);
    return true;
}

// Works in two passes: first every pair's statistics are marked cancelled, then each pair found
// under way has its runner thread asked to stop, so that no pair waits on another's
// acknowledgement before it is marked.
void RunJobImp::cancelPairs(const std::vector<WorkItem>& items, bool trace)
{
    std::vector<WorkItem> underWay;
    for (const WorkItem& item : items) {
        RunningComparePairStatsHandle& stats = item.getComparePairInfo().getStatsHandle();
        // Each pair is cancelled exactly once, and its previous state decides whether its thread
        // must be asked too.
        const int32_t previous = stats.cancel();
        if (previous == kScheduled) {
            if (trace) {
                const RunID pairId = stats.getRunId();
                Logger::log(logger, Logger::Info, 0,
                            "RunJobImp::cancel() Marked compare pair (%d, %d, %d) as cancelled",
                            static_cast<int>(pairId.getRunId()), static_cast<int>(pairId.getGroupNum()),
                            static_cast<int>(pairId.getComparePairNum()));
            }
            // A pair whose runner has taken it up but that has not entered a
            // phase yet still reads as scheduled: its thread is asked to stop
            // too, or it would compare the whole pair after the cancel.
            if (item.getRunnable().hasBegunRunning())
                underWay.push_back(item);
        } else if (previous == kRunning) {
            // A running pair is always asked to stop, with no trace line of its own for the mark.
            underWay.push_back(item);
        }
    }
    for (const WorkItem& item : underWay) {
        RWRunnable runnable = item.getRunnable();
        // An item without a valid runnable has no thread to ask.
        if (!runnable.isValid())
            continue;
        if (trace && runnable.hasBegunRunning())
            Logger::log(logger, Logger::Info, 0, "RunJobImp::cancel() Sending cancellation to (threadId=%lu, %s) ",
                        static_cast<unsigned long>(runnable.threadId().hash()), item.getRunId().asString().c_str());
        // Each request waits at most kCancelAcknowledgeMs for its thread, one item after another,
        // so n threads can hold the cancel up to n times that wait.
        runnable.requestCancellation(kCancelAcknowledgeMs);
    }
}
