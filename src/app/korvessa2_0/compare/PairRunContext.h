#pragma once
// What the engine (streams, sorts, the confirm step) sees of the run of its
// compare pair: the pair and its settings, the connections, the run id, the
// run state of the pair's participants, the pair's report and statistics, and
// the few times and retry marks the engine records. The run implements it
// over its work item (WorkItem converts to one); the engine never sees the
// run's own types. Copies share one body; an empty handle must not be asked.
//
//   COOS coos(workItem, source, target, spoolPath, skip);   // in run/
//   context.getReport().printf("...");                       // in compare/
#include <cstdint>

#include "app/korvessa2_0/agent/channel/AgentRequest.h"
#include "app/korvessa2_0/compare/PairReport.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/state/RunStateMgr.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/settings/SessionParams.h"
#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

// The run's side: one implementation per kind of run item.
class PairRunContextImp : public RWBodyBase {
public:
    ~PairRunContextImp() override = default;

    virtual QVComparePair& getComparePair() const = 0;
    virtual SessionParams& getSessionParams() const = 0;
    virtual RunOptions& getRunOptions() const = 0;
    virtual QVConnection& getSrcConnection() const = 0;
    virtual QVConnection& getTargConnection() const = 0;
    virtual bool isNullsHigh() const = 0;
    virtual AgentRequest agentRequest() const = 0;
    virtual const RunID& getRunId() const = 0;
    virtual bool getJobAndGroupIds(uint32_t& jobId, uint32_t& groupId) const = 0;
    virtual RunStateMgr& getRunStateMgr() const = 0;
    virtual PairReport& getReport() const = 0;
    virtual RunningComparePairStatsHandle& getStatsHandle() const = 0;
    virtual bool setStatus(int32_t errors, bool cancelled, int32_t bits) const = 0;
    virtual RWDateTime getCOOSStart() const = 0;
    virtual RWDateTime getCOOSStop() const = 0;
    virtual void setCOOSStart(const RWDateTime& time) const = 0;
    virtual void setCOOSStop(const RWDateTime& time) const = 0;
    virtual void setSrcSortStart(const RWDateTime& time) const = 0;
    virtual void setSrcSortStop(const RWDateTime& time) const = 0;
    virtual void setTargSortStart(const RWDateTime& time) const = 0;
    virtual void setTargSortStop(const RWDateTime& time) const = 0;
    virtual bool isRetrying() const = 0;
    virtual void setRetrying(bool retrying) const = 0;
    virtual int32_t getRetryCount() const = 0;
    virtual void setRetryCount(int32_t count) const = 0;
    virtual void setRetryStart(int64_t secondsSinceEpoch) const = 0;
};

class PairRunContext : public RWHandleBase {
public:
    explicit PairRunContext(PairRunContextImp* body) : RWHandleBase(body) { }

    // The compare pair, its session parameters, the run's options, the side
    // connections and the null order.
    QVComparePair& getComparePair() const { return imp().getComparePair(); }
    SessionParams& getSessionParams() const { return imp().getSessionParams(); }
    RunOptions& getRunOptions() const { return imp().getRunOptions(); }
    QVConnection& getSrcConnection() const { return imp().getSrcConnection(); }
    QVConnection& getTargConnection() const { return imp().getTargConnection(); }
    bool isNullsHigh() const { return imp().isNullsHigh(); }
    // What the agents' request documents are built from, as it is now.
    AgentRequest agentRequest() const { return imp().agentRequest(); }
    // The pair's run id and the manager of its participants' run states.
    const RunID& getRunId() const { return imp().getRunId(); }
    RunStateMgr& getRunStateMgr() const { return imp().getRunStateMgr(); }
    // The repository ids of the pair's job and group, whose run history holds
    // its earlier runs; false for an item outside a run plan.
    bool getJobAndGroupIds(uint32_t& jobId, uint32_t& groupId) const { return imp().getJobAndGroupIds(jobId, groupId); }
    // The pair's report and live statistics.
    PairReport& getReport() const { return imp().getReport(); }
    RunningComparePairStatsHandle& getStatsHandle() const { return imp().getStatsHandle(); }
    // Ends a phase of the pair (bits as ComparePairStatsHandle::startPhase):
    // the errors are added. The pair's out-of-sync total is the run's: the
    // run reads the engine's count (COOS::getTotals) once the step has ended,
    // so the engine hands no count here. Always true.
    bool setStatus(int32_t errors, bool cancelled, int32_t bits) const
    {
        return imp().setStatus(errors, cancelled, bits);
    }
    // Start and end of the confirm step and of each side's server-side sort.
    RWDateTime getCOOSStart() const { return imp().getCOOSStart(); }
    RWDateTime getCOOSStop() const { return imp().getCOOSStop(); }
    void setCOOSStart(const RWDateTime& time) const { imp().setCOOSStart(time); }
    void setCOOSStop(const RWDateTime& time) const { imp().setCOOSStop(time); }
    void setSrcSortStart(const RWDateTime& time) const { imp().setSrcSortStart(time); }
    void setSrcSortStop(const RWDateTime& time) const { imp().setSrcSortStop(time); }
    void setTargSortStart(const RWDateTime& time) const { imp().setTargSortStart(time); }
    void setTargSortStop(const RWDateTime& time) const { imp().setTargSortStop(time); }
    // Waiting for sort memory: the mark, the retries made and when the last
    // one began (seconds since the epoch).
    bool isRetrying() const { return imp().isRetrying(); }
    void setRetrying(bool retrying) const { imp().setRetrying(retrying); }
    int32_t getRetryCount() const { return imp().getRetryCount(); }
    void setRetryCount(int32_t count) const { imp().setRetryCount(count); }
    void setRetryStart(int64_t secondsSinceEpoch) const { imp().setRetryStart(secondsSinceEpoch); }

private:
    PairRunContextImp& imp() const { return static_cast<PairRunContextImp&>(body()); }
};
