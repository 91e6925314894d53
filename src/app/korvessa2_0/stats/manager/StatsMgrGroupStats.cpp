/*
 * Keeps a group's running statistics and its compare pairs in a body shared by every copy. Every
 * accessor goes through imp(), so all copies see one list. Pairs are appended with addPair, then
 * read by index or by iterator.
 */
#include "app/korvessa2_0/stats/manager/StatsMgrGroupStats.h"

#include "platform/kit/RWBodyBase.h"

class StatsMgrGroupStatsImp : public RWBodyBase {
public:
    explicit StatsMgrGroupStatsImp(const RunningGroupStatsHandle& group) : group_(group) { }

    RunningGroupStatsHandle group_;
    StatsMgrGroupStats::Pairs pairs_;
};

StatsMgrGroupStats::StatsMgrGroupStats(const RunningGroupStatsHandle& group)
    : RWHandleBase(new StatsMgrGroupStatsImp(group))
{ }

StatsMgrGroupStatsImp& StatsMgrGroupStats::imp() const
{
    return static_cast<StatsMgrGroupStatsImp&>(body());
}

void StatsMgrGroupStats::addPair(const RunningComparePairStatsHandle& pair)
{
    imp().pairs_.push_back(pair);
}

const RunningGroupStatsHandle& StatsMgrGroupStats::getGroup() const
{
    return imp().group_;
}

size_t StatsMgrGroupStats::pairCount() const
{
    return imp().pairs_.size();
}

const RunningComparePairStatsHandle& StatsMgrGroupStats::pair(size_t index) const
{
    // at() throws std::out_of_range for an index of pairCount or more. StatsMgr::read keeps its
    // indices below pairCount.
    return imp().pairs_.at(index);
}

StatsMgrGroupStats::Pairs::const_iterator StatsMgrGroupStats::begin() const
{
    return imp().pairs_.begin();
}

StatsMgrGroupStats::Pairs::const_iterator StatsMgrGroupStats::end() const
{
    return imp().pairs_.end();
}
