/*
 * Holds one compare pair's running statistics handle and its threaded report in a shared body,
 * with the report starting without a file name. setStatus passes the pair's end state to the
 * statistics handle and, only when done() accepts it, records the out-of-sync row count under the
 * statistics lock. It answers true on both paths.
 */
#include "app/korvessa2_0/run/ComparePairInfo.h"

#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWBodyBase.h"

class ComparePairInfoImp : public RWBodyBase {
public:
    ComparePairInfoImp(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& pairName)
        : statsHandle(jobRunId, groupNum, comparePairNum, pairName), report(std::string())
    { }

    RunningComparePairStatsHandle statsHandle;
    ReportThreaded report;
};

ComparePairInfo::ComparePairInfo(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum,
                                 const std::string& pairName)
    : RWHandleBase(new ComparePairInfoImp(jobRunId, groupNum, comparePairNum, pairName))
{ }

ComparePairInfoImp& ComparePairInfo::imp() const
{
    return static_cast<ComparePairInfoImp&>(body());
}

RunningComparePairStatsHandle& ComparePairInfo::getStatsHandle() const
{
    return imp().statsHandle;
}

Report& ComparePairInfo::getReport() const
{
    return imp().report;
}

bool ComparePairInfo::setStatus(int32_t errors, uint64_t outOfSync, bool cancelled, int32_t bits)
{
    RunningComparePairStatsHandle& stats = getStatsHandle();
    // When done() declines the end state, rowsOOS keeps its earlier value.
    if (!stats.done(errors, cancelled, bits))
        return true;
    // rowsOOS is written under the same lock as the stream counters in this statistics handle.
    StatsHandleLock lock(stats);
    stats.stats()->rowsOOS = outOfSync;
    return true;
}
