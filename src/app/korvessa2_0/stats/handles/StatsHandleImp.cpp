/*
 * Sets up the identity of a body, copies its times and state into snapshots, and takes change
 * stamps from the statistics manager.
 */
#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"

#include "app/korvessa2_0/stats/manager/StatsMgr.h"

StatsHandleImp::StatsHandleImp(uint32_t jobRunId, const std::string& name, int32_t kind, uint32_t groupNum,
                               uint32_t comparePairNum)
    : startTime_(kind == kindJob ? RWDateTime::now() : RWDateTime(RWDateTime::setNull)), stopTime_(RWDateTime::setNull),
      runId_(jobRunId, groupNum, comparePairNum), name_(name), kind_(kind)
{ }

StatsHandleImp* StatsHandleImp::snapshot() const
{
    StatsHandleImp* copy =
        new StatsHandleImp(runId_.getRunId(), name_, kind_, runId_.getGroupNum(), runId_.getComparePairNum());
    copyInto(*copy);
    return copy;
}

void StatsHandleImp::copyInto(StatsHandleImp& copy) const
{
    copy.startTime_ = startTime_;
    copy.stopTime_ = stopTime_;
    copy.state_ = state_;
}

void StatsHandleImp::notify()
{
    // When no StatsMgr instance exists, the stamp is left as it is. Otherwise the manager writes
    // the next stamp straight into this body's atomic field.
    if (StatsMgr* manager = StatsMgr::getInstance())
        manager->nextStamp(&stamp_);
}
