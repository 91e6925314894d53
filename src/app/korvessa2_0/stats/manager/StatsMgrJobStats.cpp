/*
 * Keeps a job's running statistics and its groups in a body shared by every copy. Groups are
 * appended with addGroup, and StatsMgr then reaches them by index or by iterator.
 */
#include "app/korvessa2_0/stats/manager/StatsMgrJobStats.h"

#include "platform/kit/RWBodyBase.h"

class StatsMgrJobStatsImp : public RWBodyBase {
public:
    explicit StatsMgrJobStatsImp(const RunningJobStatsHandle& job) : job_(job) { }

    RunningJobStatsHandle job_;
    StatsMgrJobStats::Groups groups_;
};

StatsMgrJobStats::StatsMgrJobStats(const RunningJobStatsHandle& job) : RWHandleBase(new StatsMgrJobStatsImp(job))
{ }

StatsMgrJobStatsImp& StatsMgrJobStats::imp() const
{
    return static_cast<StatsMgrJobStatsImp&>(body());
}

void StatsMgrJobStats::addGroup(const StatsMgrGroupStats& group)
{
    imp().groups_.push_back(group);
}

const RunningJobStatsHandle& StatsMgrJobStats::getJob() const
{
    return imp().job_;
}

size_t StatsMgrJobStats::groupCount() const
{
    return imp().groups_.size();
}

const StatsMgrGroupStats& StatsMgrJobStats::group(size_t index) const
{
    // at() throws std::out_of_range for an index of groupCount or more. StatsMgr::read keeps its
    // indices below groupCount.
    return imp().groups_.at(index);
}

StatsMgrJobStats::Groups::const_iterator StatsMgrJobStats::begin() const
{
    return imp().groups_.begin();
}

StatsMgrJobStats::Groups::const_iterator StatsMgrJobStats::end() const
{
    return imp().groups_.end();
}
