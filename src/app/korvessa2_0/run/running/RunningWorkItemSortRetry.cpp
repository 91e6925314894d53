// The work item's side of the sort-memory reservation: the wait before a
// retry, the reservation with its report lines, and the check that decides
// whether the comparison may go on. The reservation itself (how much memory,
// the retry bookkeeping in the work item and the run factory's sort-waiter
// count) is NSortResources'.
#include "app/korvessa2_0/compare/NSortResources.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"

namespace {

// The operation name that every log line in this file carries.
const char* const OP = "nsortAcquireResources";
// The longest slice of a retry wait: cancellation is looked at between slices.
const uint64_t SLICE_MS = 5000;

} // namespace

// Returns true only when the retry wait was cancelled. In that case acquire is not called, and the
// reservation status checked below is whatever it already held.
bool RunningWorkItemImp::nsortAcquireResources(NSortResources& reservation)
{
    bool waitCancelled = false;
    const int64_t waitMs = workItem.getRetryWaitMs();
    // A wait of zero or less means there is no retry wait.
    if (waitMs > 0) {
        logInfo(OP, "Start retry sleep for %lu ms", static_cast<unsigned long>(waitMs));
        waitCancelled = sleepBeforeRetry(uint64_t(waitMs));
        logInfo(OP, "Finished retry sleep with %scancelled.", waitCancelled ? "" : "not ");
        // A cancelled wait takes the item out of retrying and lowers the run factory's sort-waiter
        // count, when a factory exists.
        if (waitCancelled) {
            workItem.setRetrying(false);
            if (RunJobFactory* factory = RunJobFactory::getInstance())
                factory->removeSortWaiter();
        }
    }
    const std::string groupName = groupInfo.getStatsHandle().getName();
    const std::string pairName = comparePairInfo.getStatsHandle().getName();
    if (!waitCancelled) {
        // The retry lines are written only for an item already marked as retrying; a first attempt
        // writes nothing here.
        if (workItem.isRetrying()) {
            jobInfo.getReport().printf("Retrying resource allocation for Group (%s), Compare Pair (%s).\n",
                                       groupName.c_str(), pairName.c_str());
            groupInfo.getReport().printf("Retrying resource allocation for Compare Pair (%s).\n", pairName.c_str());
            logInfo(OP, "Retry NSORT resource reservation (%d retries)", int(workItem.getRetryCount()));
        }
        reservation.acquire();
    }
    // The notNow lines are written whenever that status is present, including after a cancelled
    // wait.
    if (reservation.getStatus() == NSortResources::notNow) {
        jobInfo.getReport().printf(
            "There is not enough resources currently to run Group (%s), Compare Pair (%s). Will retry later.\n",
            groupName.c_str(), pairName.c_str());
        groupInfo.getReport().printf(
            "There is not enough resources currently to run Compare Pair (%s). Will retry later.\n", pairName.c_str());
        logInfo(OP, "Will retry NSORT resource reservation (%d retries)", int(workItem.getRetryCount()));
    }
    return waitCancelled;
}

// Sleeps in slices of at most SLICE_MS and checks for cancellation before each one. For example,
// 12000 ms runs as 5000, 5000 and 2000. A cancellation during the last slice is not seen here, and
// the result is false.
bool RunningWorkItemImp::sleepBeforeRetry(uint64_t milliseconds)
{
    while (milliseconds > 0) {
        if (isCancelled())
            return true;
        const uint64_t slice = milliseconds < SLICE_MS ? milliseconds : SLICE_MS;
        runnable.sleep(static_cast<unsigned long>(slice));
        milliseconds -= slice;
    }
    return false;
}

// Only refused and status 2 fail the pair; every other status lets it go on.
bool RunningWorkItemImp::checkReservation(NSortResources& reservation)
{
    switch (reservation.getStatus()) {
    case NSortResources::refused:
    case 2:
        // The stop time is set and the phase entered before setStatus, so the failure status of 1
        // is recorded against the initial-compare phase. One error is counted.
        setStopTime();
        enterPhase(ComparePairStatsCounters::phaseInitialCompare);
        comparePairInfo.setStatus(1, false, int32_t(ComparePairStatsCounters::phaseInitialCompare));
        comparePairInfo.getReport().printf("Comparison failed during memory reservation with error (%s)\n",
                                           reservation.getMessage().c_str());
        ++errorCount;
        return false;
    case NSortResources::reserved:
        // This line reports the retries that were needed before the reservation succeeded.
        comparePairInfo.getReport().printf("Memory reservation was successful after %d retries.\n",
                                           int(workItem.getRetryCount()));
        return true;
    default:
        return true;
    }
}
