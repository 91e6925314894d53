#pragma once
// The run-time record of one compare pair of a run: its live statistics, its
// report, the records of its job and group, and the paths of its report, its
// out-of-sync file and its out-of-sync XML output. Copies share one body.
//
// The statistics handle takes its own lock (StatsHandleLock for batches of
// counters); the report is a ReportThreaded. The file names are written while
// the run files are created and then only by the pair's own work item.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/run/plan/GroupInfo.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"
#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "platform/kit/RWHandleBase.h"

class ComparePairInfoImp;

class ComparePairInfo : public RWHandleBase {
public:
    // The statistics of (job run id, group, compare pair) named after the
    // pair, and a report without a file name yet (prints are dropped until it
    // is named and opened). Without job and group records the finished pair
    // is counted nowhere else.
    ComparePairInfo(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& pairName);
    ComparePairInfo(uint32_t jobRunId, uint32_t groupNum, uint32_t comparePairNum, const std::string& pairName,
                    const JobInfo& jobInfo, const GroupInfo& groupInfo);

    RunningComparePairStatsHandle& getStatsHandle() const;
    Report& getReport() const;

    // The pair's out-of-sync total, its one owner: the running operation
    // counts into it (the merge row by row, then the confirm step's totals,
    // a review's or an XML export's count); the statistics, the job and group
    // figures, the history row and the report take it from here when the pair
    // ends. Written only by the pair's own work item.
    uint64_t& outOfSyncTotal() const;

    // Ends a phase of the pair (bits as ComparePairStatsHandle::startPhase):
    // the errors are added and, when that finished the pair, the out-of-sync
    // total above is stored in its statistics and the pair is counted once as
    // done in its job's and group's statistics. Always true.
    bool setStatus(int32_t errors, bool cancelled, int32_t bits);

    // The records of the run's job and of the pair's group (empty handles for
    // a record made without them).
    JobInfo getJobInfo() const;
    GroupInfo getGroupInfo() const;

    // Where the pair's outputs go: the report file, the binary out-of-sync
    // file, and the out-of-sync XML directory and file name (the name is
    // empty unless the run writes XML output).
    std::string getReportFileName() const;
    void setReportFileName(const std::string& path);
    std::string getOosFileName() const;
    void setOosFileName(const std::string& path);
    std::string getOosXmlDirectory() const;
    void setOosXmlDirectory(const std::string& directory);
    std::string getOosXmlFileName() const;
    void setOosXmlFileName(const std::string& name);

private:
    ComparePairInfoImp& imp() const;
};
