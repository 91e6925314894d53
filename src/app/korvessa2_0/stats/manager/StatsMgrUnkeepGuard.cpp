/*
 * Drops a job's keep when the guard's shared body is destroyed, which happens when the last copy
 * of the guard goes. The id is atomic because addJob's setJobRunId and the destructor may run on
 * different threads.
 */
#include "app/korvessa2_0/stats/manager/StatsMgrUnkeepGuard.h"

#include <atomic>

#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "platform/kit/RWBodyBase.h"

namespace {

class StatsMgrUnkeepGuardImp : public RWBodyBase {
public:
    explicit StatsMgrUnkeepGuardImp(uint32_t jobRunId) : jobRunId_(jobRunId) { }
    ~StatsMgrUnkeepGuardImp() override
    {
        const uint32_t id = jobRunId_.load();
        StatsMgr* manager = StatsMgr::getInstance();
        // A guard still holding 0, or a manager that no longer exists, sends no unkeep.
        if (id != 0 && manager != nullptr)
            manager->unkeep(RunID(id, 0, 0));
    }

    std::atomic<uint32_t> jobRunId_;
};

} // namespace

StatsMgrUnkeepGuard::StatsMgrUnkeepGuard(uint32_t jobRunId) : RWHandleBase(new StatsMgrUnkeepGuardImp(jobRunId))
{ }

void StatsMgrUnkeepGuard::setJobRunId(uint32_t jobRunId)
{
    static_cast<StatsMgrUnkeepGuardImp&>(body()).jobRunId_.store(jobRunId);
}

uint32_t StatsMgrUnkeepGuard::getJobRunId() const
{
    return static_cast<StatsMgrUnkeepGuardImp&>(body()).jobRunId_.load();
}
