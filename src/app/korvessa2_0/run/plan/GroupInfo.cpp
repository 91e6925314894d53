/*
 * Holds a group's run-time state in one body shared by every copy of the handle. The id and report
 * name are returned as values. The report, statistics, job record and group definition are
 * returned as references, so changes through them reach every copy.
 */
#include "app/korvessa2_0/run/plan/GroupInfo.h"

#include "platform/kit/RWBodyBase.h"

class GroupInfoImp : public RWBodyBase {
public:
    GroupInfoImp(uint32_t jobRunId, uint32_t groupNum, const std::string& groupName, const JobInfo& job)
        : report(std::string()), statsHandle(jobRunId, groupNum, groupName), jobInfo(job)
    { }

    int32_t groupId = 0;
    std::string reportFileName;
    ReportThreaded report;
    RunningGroupStatsHandle statsHandle;
    JobInfo jobInfo;
    // Default-constructed, so it stays empty until setGroup assigns the definition.
    QVGroup group;
};

GroupInfo::GroupInfo(uint32_t jobRunId, uint32_t groupNum, const std::string& groupName, const JobInfo& jobInfo)
    : RWHandleBase(new GroupInfoImp(jobRunId, groupNum, groupName, jobInfo))
{ }
GroupInfo::GroupInfo() = default;
GroupInfo::~GroupInfo() = default;

GroupInfoImp& GroupInfo::imp() const
{
    return static_cast<GroupInfoImp&>(body());
}

int32_t GroupInfo::getGroupId() const
{
    return imp().groupId;
}
void GroupInfo::setGroupId(int32_t groupId)
{
    imp().groupId = groupId;
}
std::string GroupInfo::getReportFileName() const
{
    return imp().reportFileName;
}
void GroupInfo::setReportFileName(const std::string& fileName)
{
    imp().reportFileName = fileName;
}
Report& GroupInfo::getReport() const
{
    return imp().report;
}
RunningGroupStatsHandle& GroupInfo::getStatsHandle() const
{
    return imp().statsHandle;
}
// The body's own JobInfo member is returned, so assigning to the result replaces the job record
// for every copy of this group.
JobInfo& GroupInfo::getJobInfo() const
{
    return imp().jobInfo;
}
QVGroup& GroupInfo::getGroup() const
{
    return imp().group;
}
void GroupInfo::setGroup(const QVGroup& group)
{
    imp().group = group;
}
