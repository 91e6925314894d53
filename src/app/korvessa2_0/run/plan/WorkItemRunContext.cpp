// The run context the engine sees of a work item: every call goes to the item
// (or to its compare-pair record), which the context keeps alive.
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

// Adapts a work item to the engine's context interface: each override forwards to the held item or
// to its compare-pair record.
class WorkItemRunContext : public PairRunContextImp {
public:
    explicit WorkItemRunContext(const WorkItem& item) : item_(item) { }

    // Every getter looks the item up at the time of the call, so a setRunId made after the context
    // was created still reaches it.
    QVComparePair& getComparePair() const override { return item_.getComparePair(); }
    SessionParams& getSessionParams() const override { return item_.getSessionParams(); }
    RunOptions& getRunOptions() const override { return item_.getRunOptions(); }
    QVConnection& getSrcConnection() const override { return item_.getSrcConnection(); }
    QVConnection& getTargConnection() const override { return item_.getTargConnection(); }
    bool isNullsHigh() const override { return item_.isNullsHigh(); }
    AgentRequest agentRequest() const override { return item_.agentRequest(); }
    const RunID& getRunId() const override { return item_.getRunId(); }
    RunStateMgr& getRunStateMgr() const override { return item_.getRunStateMgr(); }
    // Answers false when either record is invalid, as for an item made from a pair alone, and then
    // leaves both outputs untouched. Ids are narrowed to unsigned 32 bits.
    bool getJobAndGroupIds(uint32_t& jobId, uint32_t& groupId) const override
    {
        const JobInfo job = item_.getJobInfo();
        const GroupInfo group = item_.getGroupInfo();
        if (!job.isValid() || !group.isValid())
            return false;
        jobId = static_cast<uint32_t>(job.getJob().getId());
        groupId = static_cast<uint32_t>(group.getGroup().getId());
        return true;
    }
    // The record is fetched on each call, so the report and stats handle are those of the item's
    // current run id.
    PairReport& getReport() const override { return item_.getComparePairInfo().getReport(); }
    RunningComparePairStatsHandle& getStatsHandle() const override
    {
        return item_.getComparePairInfo().getStatsHandle();
    }
    bool setStatus(int32_t errors, bool cancelled, int32_t bits) const override
    {
        return item_.getComparePairInfo().setStatus(errors, cancelled, bits);
    }
    RWDateTime getCOOSStart() const override { return item_.getCOOSStart(); }
    RWDateTime getCOOSStop() const override { return item_.getCOOSStop(); }
    // The overrides are const while the item's setters are not, which is why item_ is mutable.
    void setCOOSStart(const RWDateTime& time) const override { item_.setCOOSStart(time); }
    void setCOOSStop(const RWDateTime& time) const override { item_.setCOOSStop(time); }
    void setSrcSortStart(const RWDateTime& time) const override { item_.setSrcSortStart(time); }
    void setSrcSortStop(const RWDateTime& time) const override { item_.setSrcSortStop(time); }
    void setTargSortStart(const RWDateTime& time) const override { item_.setTargSortStart(time); }
    void setTargSortStop(const RWDateTime& time) const override { item_.setTargSortStop(time); }
    bool isRetrying() const override { return item_.isRetrying(); }
    void setRetrying(bool retrying) const override { item_.setRetrying(retrying); }
    int32_t getRetryCount() const override { return item_.getRetryCount(); }
    void setRetryCount(int32_t count) const override { item_.setRetryCount(count); }
    void setRetryStart(int64_t secondsSinceEpoch) const override { item_.setRetryStart(secondsSinceEpoch); }

private:
    // A handle: the copy shares the item's body and keeps it alive.
    mutable WorkItem item_;
};

} // namespace

WorkItem::operator PairRunContext() const
{
    // Each conversion makes a new context around a copy of the handle, so the item's body lives as
    // long as any context made from it.
    return PairRunContext(new WorkItemRunContext(*this));
}
