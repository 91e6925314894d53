// The run's summary writers: the initial compare's summary, the job and
// group totals and the completion lines of a compare pair. The counters are
// read without the statistics lock; each read is one relaxed atomic load, so
// a value is that of some moment and never torn.
#include <cinttypes>
#include <cstdio>

#include "app/korvessa2_0/compare/PairReportBlock.h"
#include "app/korvessa2_0/run/plan/ComparePairInfo.h"
#include "app/korvessa2_0/run/plan/GroupInfo.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/report/Report.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWDateTime.h"

namespace {

// The time a step summary prints and its elapsed milliseconds: the stop time
// and stop - start when both are set (0 unless start is earlier), else now
// and 0.
RWDateTime stepTime(const RWDateTime& start, const RWDateTime& stop, uint64_t& elapsedMs)
{
    elapsedMs = 0;
    if (!start.isValid() || !stop.isValid())
        return RWDateTime::now();
    if (start.milliSeconds() < stop.milliSeconds())
        elapsedMs = uint64_t(stop.milliSeconds() - start.milliSeconds());
    return stop;
}

void writeTotals(Report& report, const JobStatsCounters& counts)
{
    PairReportBlock block(report);
    report.printf("\n\n");
    report.printf("%40s: %d\n", "Compare Pairs with Errors", int(counts.withErrors));
    report.printf("%40s: %d\n", "Compare Pairs with Out-Of-Sync", int(counts.withOOS));
    report.printf("%40s: %d\n", "Compare Pairs without Out-Of-Sync", int(counts.withNoOOS));
    report.printf("%40s: %d\n", "Compare Pairs Cancelled", int(counts.cancelled));
    report.printf("\n\n");
}

int remaining(const JobStatsCounters& counts)
{
    return int(counts.total) -
           (int(counts.withErrors) + int(counts.withOOS) + int(counts.withNoOOS) + int(counts.cancelled));
}

} // namespace

void Report::writeInitialCompareSummary(const ComparePairInfo& pairInfo, const WorkItem& workItem)
{
    uint64_t elapsedMs = 0;
    const RWDateTime printed = stepTime(workItem.getInitialCompareStart(), workItem.getInitialCompareStop(), elapsedMs);
    const uint64_t seconds = elapsedMs / 1000;
    const ComparePairStatsCounters& c = *pairInfo.getStatsHandle().stats();
    const uint64_t comparisons = c.comparisonsExecuted;
    const uint64_t inserts = c.insertsOOSBeforeCOOS;
    const uint64_t updates = c.updatesOOSBeforeCOOS;
    const uint64_t deletes = c.deletesOOSBeforeCOOS;

    PairReportBlock block(*this);
    printf("\n\n*** Summarizing Initial Row Comparison Step ***\n\n");
    printf("%30s: %04d-%02d-%02d %02d:%02d:%02d.\n", "Time", printed.year(), printed.month(), printed.dayOfMonth(),
           printed.hour(), printed.minute(), printed.second());
    printf("%30s: %02ld:%02ld:%02ld\n", "Elapsed Time", long(seconds / 3600), long((seconds / 60) % 60),
           long(seconds % 60));
    printf("%30s: %" PRId64 "\n", "Comparisons performed", int64_t(comparisons));
    // The whole 64-bit rate: a cut to 32 bits would print nonsense for fast runs.
    printf("%30s: %" PRIu64 "\n", "Rows per second", elapsedMs != 0 ? comparisons * 1000 / elapsedMs : comparisons);
    printf("%30s: %" PRId64 "\n", "Rows out-of-sync", int64_t(inserts + updates + deletes));
    printf("%30s: %" PRId64 "\n", "inserts", int64_t(inserts));
    printf("%30s: %" PRId64 "\n", "updates", int64_t(updates));
    printf("%30s: %" PRId64 "\n", "deletes", int64_t(deletes));
    printf("\n\n");
}

void Report::writeJobTotals(const JobInfo& jobInfo)
{
    writeTotals(*this, *jobInfo.getStatsHandle().stats());
}

void Report::writeGroupTotals(const GroupInfo& groupInfo)
{
    writeTotals(*this, *groupInfo.getStatsHandle().stats());
}

void Report::writeCompletion(const JobInfo& jobInfo, const GroupInfo& groupInfo, const ComparePairInfo& pairInfo,
                             int errors, bool cancelled)
{
    const RunningComparePairStatsHandle& pairStats = pairInfo.getStatsHandle();
    const uint64_t rowsOOS = pairStats.stats()->rowsOOS;
    char outcome[200];
    if (cancelled)
        std::snprintf(outcome, sizeof outcome, "Cancelled");
    else if (errors != 0)
        std::snprintf(outcome, sizeof outcome, "Abended with errors");
    else if (rowsOOS != 0)
        std::snprintf(outcome, sizeof outcome, "Completed with %" PRIu64 " out-of-sync", rowsOOS);
    else
        std::snprintf(outcome, sizeof outcome, "Completed in-sync");

    RWDateTime time;
    {
        // The stop time is no counter: it is written under the lock.
        StatsHandleLock lock(pairStats);
        time = pairStats.getStopTime();
    }
    if (!time.isValid())
        time = RWDateTime::now();
    const std::string pairName = pairStats.getName();
    const RunningGroupStatsHandle& groupStats = groupInfo.getStatsHandle();

    jobInfo.getReport().printf("\n%04d-%02d-%02d %02d:%02d:%02d. %s. Group (%s), Compare Pair (%s). (%d) Remaining\n",
                               time.year(), time.month(), time.dayOfMonth(), time.hour(), time.minute(), time.second(),
                               outcome, groupStats.getName().c_str(), pairName.c_str(),
                               remaining(*jobInfo.getStatsHandle().stats()));
    groupInfo.getReport().printf("\n%04d-%02d-%02d %02d:%02d:%02d. %s. Compare Pair (%s). (%d) Remaining\n",
                                 time.year(), time.month(), time.dayOfMonth(), time.hour(), time.minute(),
                                 time.second(), outcome, pairName.c_str(), remaining(*groupStats.stats()));
}
