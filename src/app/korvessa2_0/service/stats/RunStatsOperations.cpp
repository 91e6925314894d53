// RunStatsOpen, RunStatsNext and RunStatsClose: statistics readers on running
// jobs. A reader is kept only while a call uses it, so one that a client never
// closes becomes idle and expires.
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/stats/RunningStatsConversion.h"
#include "app/korvessa2_0/stats/readers/StatsReaderFactory.h"
#include "soapH.h"

namespace {

// The reader's run id for the request's type, or false for a type that is not
// one of the four or one that needs a run id the request lacks.
bool readerRunId(enum qv__RunningStatsType type, const qv__RunId* runId, RunID& out)
{
    switch (type) {
    case qvRunningStatsAllJobs:
        out = RunID(0, 0, 0);
        return true;
    case qvRunningStatsJob:
    case qvRunningStatsGroup:
    case qvRunningStatsComparePair:
        break;
    default:
        return false;
    }
    if (!runId)
        return false;
    const uint32_t group = type == qvRunningStatsJob ? 0 : static_cast<uint32_t>(runId->group_num);
    const uint32_t pair = type == qvRunningStatsComparePair ? static_cast<uint32_t>(runId->compare_pair_num) : 0;
    out = RunID(static_cast<uint32_t>(runId->run_id), group, pair);
    return true;
}

} // namespace

int qv__RunStatsOpen(struct soap* soap, enum qv__RunningStatsType type, int depth, struct qv__RunId* run_id,
                     struct qv__RunStatsOpenResponse& response)
{
    return runServiceOperation(
        soap, "qv:RunStatsOpen", kCheckAuthorization, [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__RunStatsOpenResponse(soap, &response);
            RunID runId(0, 0, 0);
            if (!readerRunId(type, run_id, runId)) {
                errors.add(170, "qv:RunStatsOpen() params error, RunningStatsType is wrong or run_id is NULL");
                return false;
            }
            StatsReaderFactory* factory = StatsReaderFactory::getInstance();
            const uint64_t handle = factory->open(runId, depth);
            if (handle == StatsReaderFactory::kNoReader) {
                errors.add(171, static_cast<int>(runId.getRunId()), static_cast<int>(runId.getGroupNum()),
                           static_cast<int>(runId.getComparePairNum()));
                return false;
            }
            // The reader enters kept: it serves only the session that opened it.
            factory->keep(handle).setOwner(context.authorizationHandle());
            factory->unkeep(handle);
            response.run_stats_handle = handle;
            return true;
        });
}

int qv__RunStatsNext(struct soap* soap, ULONG64 run_stats_handle, struct qv__RunStatsNextResponse& response)
{
    return runServiceOperation(
        soap, "qv:RunStatsNext", kCheckAuthorization, [&](ServiceContext& context, SoapError& errors) {
            soap_default_qv__RunStatsNextResponse(soap, &response);
            StatsReaderFactory* factory = StatsReaderFactory::getInstance();
            std::vector<StatsHandle> snapshots;
            try {
                StatsReader reader = factory->keep(run_stats_handle);
                if (reader.getOwner() != context.authorizationHandle()) {
                    factory->unkeep(run_stats_handle);
                    errors.add(4, "Stats");
                    return false;
                }
                try {
                    snapshots = reader.read();
                } catch (...) {
                    factory->unkeep(run_stats_handle);
                    throw;
                }
                factory->unkeep(run_stats_handle);
            } catch (const HandleMgrJanitorBadHandle&) {
                errors.add(4, "Stats");
                return false;
            }
            if (snapshots.empty())
                return true;
            const int count = static_cast<int>(snapshots.size());
            response.stats.__ptr = soap_new_qv__RunningStats(soap, count);
            for (const StatsHandle& snapshot : snapshots)
                toSoapRunningStats(soap, snapshot, response.stats.__ptr[response.stats.__size++]);
            return true;
        });
}

int qv__RunStatsClose(struct soap* soap, ULONG64 run_stats_handle, struct qv__RunStatsCloseResponse& response)
{
    return runServiceOperation(soap, "qv:RunStatsClose", kCheckAuthorization, [&](ServiceContext& context, SoapError&) {
        soap_default_qv__RunStatsCloseResponse(soap, &response);
        // Closing names no error for a handle that names nothing; another
        // session's reader is left open as if it were not there.
        StatsReaderFactory* factory = StatsReaderFactory::getInstance();
        bool owned = false;
        try {
            owned = factory->keep(run_stats_handle).getOwner() == context.authorizationHandle();
            factory->unkeep(run_stats_handle);
        } catch (const HandleMgrJanitorBadHandle&) {
            return true;
        }
        if (owned)
            factory->close(run_stats_handle);
        return true;
    });
}
