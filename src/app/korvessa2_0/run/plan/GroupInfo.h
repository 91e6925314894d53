#pragma once
// The run-time record of one group of a job run: the group's id, its report
// file and report, its live statistics, the job's record and the group
// definition. Shared by the plan and the compare-pair records of the group;
// copies share one body. As for JobInfo, the report and the statistics may be
// used by several runner threads at once.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/run/plan/JobInfo.h"
#include "app/korvessa2_0/run/report/ReportThreaded.h"
#include "app/korvessa2_0/stats/handles/RunningGroupStatsHandle.h"
#include "platform/kit/RWHandleBase.h"

class GroupInfoImp;

class GroupInfo : public RWHandleBase {
public:
    // Statistics for (jobRunId, groupNum, groupName), group id 0, an empty
    // report name and a report without a file name.
    GroupInfo(uint32_t jobRunId, uint32_t groupNum, const std::string& groupName, const JobInfo& jobInfo);
    // An empty handle (no body): must not be asked for anything.
    GroupInfo();
    ~GroupInfo() override;

    int32_t getGroupId() const;
    void setGroupId(int32_t groupId);
    std::string getReportFileName() const;
    void setReportFileName(const std::string& fileName);
    Report& getReport() const;
    RunningGroupStatsHandle& getStatsHandle() const;
    JobInfo& getJobInfo() const;

    // The group's definition in the run's job (empty until the plan sets it).
    QVGroup& getGroup() const;
    void setGroup(const QVGroup& group);

private:
    GroupInfoImp& imp() const;
};
