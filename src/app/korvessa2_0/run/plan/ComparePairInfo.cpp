/*
 * Keeps one compare pair's run-time state in a body shared by copies of its handle: statistics,
 * report, job and group records, output paths and the out-of-sync count. Most accessors return
 * references into that body, so callers change it in place. setStatus is where the pair's result
 * leaves it. Once the statistics handle reports the pair done, the count is stored in the pair's
 * statistics. Then that count, with the errors and cancel flag read back from the statistics, goes
 * to the job's and group's statistics.
 */
#include "app/korvessa2_0/run/plan/ComparePairInfo.h"

#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWBodyBase.h"

class ComparePairInfoImp : public RWBodyBase {
public:
    ComparePairInfoImp(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& pairName,
                       const JobInfo& job, const GroupInfo& group)
        : statsHandle(jobRunId, groupNum, comparePairNum, pairName), jobInfo(job), groupInfo(group),
          report(std::string())
    { }

    RunningComparePairStatsHandle statsHandle;
    JobInfo jobInfo;
    GroupInfo groupInfo;
    std::string oosFileName;
    std::string oosXmlFileName;
    std::string oosXmlDirectory;
    std::string reportFileName;
    ReportThreaded report;
    // Starts at zero and grows only through the reference that outOfSyncTotal hands out.
    uint64_t outOfSync = 0;
};

ComparePairInfo::ComparePairInfo(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum,
                                 const std::string& pairName)
    : RWHandleBase(new ComparePairInfoImp(jobRunId, groupNum, comparePairNum, pairName, JobInfo(), GroupInfo()))
{ }

ComparePairInfo::ComparePairInfo(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum,
                                 const std::string& pairName, const JobInfo& jobInfo, const GroupInfo& groupInfo)
    : RWHandleBase(new ComparePairInfoImp(jobRunId, groupNum, comparePairNum, pairName, jobInfo, groupInfo))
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

uint64_t& ComparePairInfo::outOfSyncTotal() const
{
    return imp().outOfSync;
}

bool ComparePairInfo::setStatus(int32_t errors, bool cancelled, int32_t bits)
{
    ComparePairInfoImp& info = imp();
    // Read once before done, so the pair's statistics, the job and the group all receive the same
    // figure.
    const uint64_t outOfSync = info.outOfSync;
    RunningComparePairStatsHandle& stats = info.statsHandle;
    // When this phase does not finish the pair, nothing is stored or passed on, and the result is
    // still true.
    if (!stats.done(errors, cancelled, bits))
        return true;
    // done answers true once per pair, so the pair is counted once below.
    int32_t pairErrors = 0;
    bool pairCancelled = false;
    {
        // One lock covers the store and both reads, so the errors and cancel flag passed on come
        // from the same locked moment as the stored total.
        StatsHandleLock lock(stats);
        stats.stats()->rowsOOS = outOfSync;
        pairErrors = stats.stats()->errors;
        pairCancelled = stats.stats()->cancelled;
    }
    // These calls run after the pair's lock is released, and a record built without a job or group
    // is skipped by the isValid checks.
    if (info.jobInfo.isValid())
        info.jobInfo.getStatsHandle().comparePairDone(pairErrors, outOfSync, pairCancelled);
    if (info.groupInfo.isValid())
        info.groupInfo.getStatsHandle().comparePairDone(pairErrors, outOfSync, pairCancelled);
    return true;
}

JobInfo ComparePairInfo::getJobInfo() const
{
    return imp().jobInfo;
}
GroupInfo ComparePairInfo::getGroupInfo() const
{
    return imp().groupInfo;
}

std::string ComparePairInfo::getReportFileName() const
{
    return imp().reportFileName;
}
void ComparePairInfo::setReportFileName(const std::string& path)
{
    imp().reportFileName = path;
}
std::string ComparePairInfo::getOosFileName() const
{
    return imp().oosFileName;
}
void ComparePairInfo::setOosFileName(const std::string& path)
{
    imp().oosFileName = path;
}
std::string ComparePairInfo::getOosXmlDirectory() const
{
    return imp().oosXmlDirectory;
}
void ComparePairInfo::setOosXmlDirectory(const std::string& directory)
{
    imp().oosXmlDirectory = directory;
}
std::string ComparePairInfo::getOosXmlFileName() const
{
    return imp().oosXmlFileName;
}
void ComparePairInfo::setOosXmlFileName(const std::string& name)
{
    imp().oosXmlFileName = name;
}
