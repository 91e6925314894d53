/*
 * Forwards each Work call to its WorkImp body, where the plan's state lives. The step methods only
 * delegate, passing their results back unchanged. The getters return references into the body, so
 * changes made through them are seen by every copy of the Work handle. The run id is the one
 * getter returned as a copy, together with the two error texts.
 */
#include "app/korvessa2_0/run/plan/Work.h"

#include "app/korvessa2_0/run/plan/WorkImp.h"

// The run id starts as (0, 0, 0), and the job record starts with run id 0 and an empty name.
WorkImp::WorkImp(RunOptions& runOptions) : runId_(0, 0, 0), runOptions_(runOptions), jobInfo_(0, std::string())
{ }

WorkImp::~WorkImp() = default;

Work::Work(RunOptions& runOptions) : RWHandleBase(new WorkImp(runOptions))
{ }
Work::~Work() = default;

WorkImp& Work::imp() const
{
    return static_cast<WorkImp&>(body());
}

void Work::prepare(const std::string& jobName)
{
    imp().prepare(jobName);
}
int Work::selectComparePairs(const RunPairs& runPairs, int32_t runFlags, const PartitionOverrides& overrides,
                             const QVProfile& overrideProfile, bool deltaProcessingEnabled)
{
    return imp().selectComparePairs(runPairs, runFlags, overrides, overrideProfile, deltaProcessingEnabled);
}
int Work::createRunFiles()
{
    return imp().createRunFiles();
}
bool Work::publishStats()
{
    return imp().publishStats();
}
bool Work::saveRunHistory()
{
    return imp().saveRunHistory();
}

bool Work::markUnderWay()
{
    return imp().markUnderWay();
}

bool Work::clearUnderWay()
{
    return imp().clearUnderWay();
}

// A copy, unlike most getters here, so changing the returned RunID leaves the plan's run id as it
// was.
RunID Work::getRunId() const
{
    return imp().runId_;
}
QVJob& Work::getJob() const
{
    return imp().job_;
}
std::vector<WorkItem>& Work::getWorkItems() const
{
    return imp().workItems_;
}
Work::Candidates& Work::getCandidates() const
{
    return imp().candidates_;
}
JobInfo& Work::getJobInfo() const
{
    return imp().jobInfo_;
}
std::vector<GroupInfo>& Work::getGroupInfos() const
{
    return imp().groupInfos_;
}
SessionParams& Work::getSessionParams() const
{
    return imp().sessionParams_;
}
RunOptions& Work::getRunOptions() const
{
    return imp().runOptions_;
}
QVProfile& Work::getProfile() const
{
    return imp().profile_;
}
QVProfile& Work::getOverrideProfile() const
{
    return imp().overrideProfile_;
}
QVConnection& Work::getSrcConnection() const
{
    return imp().srcConnection_;
}
QVConnection& Work::getTargConnection() const
{
    return imp().targConnection_;
}
StatsMgrUnkeepGuard& Work::getStatsGuard() const
{
    return imp().statsGuard_;
}
bool Work::isDeltaProcessingEnabled() const
{
    return imp().deltaProcessingEnabled_;
}
// Both error texts are returned as copies of the strings held in the body.
std::string Work::getFileError() const
{
    return imp().fileError_;
}
std::string Work::getPlanError() const
{
    return imp().planError_;
}
