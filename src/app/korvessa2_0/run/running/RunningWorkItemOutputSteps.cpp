// The steps that make the confirm step and the out-of-sync file, find the
// previous run and record the delta partitions of this run.
#include <cinttypes>

#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"

// There are three outcomes. With the skip setting, the form skips the step. When the step does not
// run concurrently with the initial compare, it gets a spool path. Otherwise the form keeps its
// defaults: no skip and an empty spool path.
RunningWorkItemImp::COOSForm RunningWorkItemImp::coosForm() const
{
    COOSForm form;
    if (sessionParams.isSkipCoosStep())
        form.skip = true;
    else if (!sessionParams.isConcurrentWithInitCompare())
        // The serial step spools beside the pair's own out-of-sync file: a
        // path of this run alone, in the server's own folder.
        form.spoolPath = comparePairInfo.getOosFileName() + ".tmp";
    return form;
}

// Passes the form's skip flag and spool path straight to the COOS constructor and returns the COOS
// by value.
COOS RunningWorkItemImp::mkCOOS(const TableInfo& source, const TableInfo& target)
{
    const COOSForm form = coosForm();
    COOS coos(workItem, source, target, form.spoolPath, form.skip);
    logTrace("mkCOOS", " allocated COOS (0x%016" PRIxPTR ")", reinterpret_cast<uintptr_t>(&coos));
    return coos;
}

// The file is written as text unless the session asks for binary. On an open failure the error is
// logged and first is false. The output object is returned in both cases.
std::pair<bool, COOSFileOutput> RunningWorkItemImp::openOOSOutput()
{
    COOSFileOutput output(comparePairInfo.getOosFileName(), !sessionParams.isOosBinary());
    if (!output.open()) {
        logError("openOOSOutput", "File open error (%s)", output.getErrorText().c_str());
        return {false, output};
    }
    return {true, output};
}

// Keys the record by the job and group statistics ids and the compare pair's id, then loads the
// latest run for that key. It returns true only on load status 0, and callers then read the
// record's other fields.
bool RunningWorkItemImp::loadPreviousRun(QVComparePairRuns& record)
{
    record.setJobId(uint32_t(jobInfo.getStatsHandle().stats()->id));
    record.setGroupId(uint32_t(groupInfo.getStatsHandle().stats()->id));
    record.setComparePairId(uint32_t(workItem.getComparePair().getId()));
    return record.load(QVComparePairRuns::LatestRun) == 0;
}

// Rebuilds the pair's delta-partition list with one entry per DeltaInfo: source entries first
// (side true), then target entries (side false). For example, 2 source and 3 target partitions
// give 5 entries, with the source ones at indexes 0 and 1. Run, group and pair numbers come from
// this pair's run id.
void RunningWorkItemImp::recordDeltaPartitions(const std::vector<DeltaInfo>& source,
                                               const std::vector<DeltaInfo>& target)
{
    QVComparePair& pair = workItem.getComparePair();
    std::vector<QVComparePairDeltas>& partitions = pair.getDeltaPartitions();
    // The list is cleared first, so the entries always describe this run only.
    partitions.clear();
    const RunID pairRun = comparePairInfo.getStatsHandle().getRunId();
    const uint32_t groupId = uint32_t(groupInfo.getStatsHandle().stats()->id);
    auto append = [&](const std::vector<DeltaInfo>& entries, bool isSource) {
        for (const DeltaInfo& entry : entries) {
            QVComparePairDeltas delta;
            delta.setRunId(pairRun.getRunId());
            delta.setGroupNum(pairRun.getGroupNum());
            delta.setGroupId(groupId);
            delta.setComparePairNum(pairRun.getComparePairNum());
            delta.setComparePairId(uint32_t(pair.getId()));
            delta.setSide(isSource);
            delta.setPartitionId(entry.getPartitionId());
            delta.setPartitionName(entry.getName());
            delta.setPartitionPhysicalName(entry.getPhysicalName());
            delta.setStartingKey(entry.getStartingKey());
            delta.setChangeId(entry.getChangeId());
            delta.setPartitionChangeId(entry.getPartitionCreationId());
            delta.setTimestamp(entry.getTimestamp());
            delta.setRowsProcessed(uint64_t(entry.getRowsProcessed()));
            delta.setRowsSkipped(uint64_t(entry.getRowsSkipped()));
            delta.setBlocksSkipped(uint64_t(entry.getBlocksSkipped()));
            partitions.push_back(delta);
        }
    };
    append(source, true);
    append(target, false);
}
