/*
 * Builds one reader's state from a run id, pinning the job in the statistics manager when the id
 * names one job. Reads go through the manager under the reader's own mutex, and the manager moves
 * the last-read stamp through the setters.
 */
#include "app/korvessa2_0/stats/readers/StatsReaderImp.h"

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"

StatsReaderImp::StatsReaderImp(const RunID& runId, int32_t depth) : runId_(runId), depth_(depth)
{
    StatsMgr* manager = StatsMgr::getInstance();
    // Run id 0 watches every job, so nothing is pinned and the reader is always valid.
    if (runId_.getRunId() == 0) {
        valid_ = true;
    } else if (manager != nullptr) {
        // A failed keep leaves the reader neither valid nor kept, so the destructor will not
        // unkeep a job it never pinned.
        kept_ = manager->keep(runId_);
        valid_ = kept_;
        if (kept_)
            jobEntry_ = manager->findJob(runId_);
    }
}

StatsReaderImp::~StatsReaderImp()
{
    StatsMgr* manager = StatsMgr::getInstance();
    // Only a keep this reader took is given back, so all-jobs readers and failed keeps leave the
    // job's count alone.
    if (kept_ && manager != nullptr)
        manager->unkeep(runId_);
}

std::vector<StatsHandle> StatsReaderImp::read()
{
    StatsMgr* manager = StatsMgr::getInstance();
    // An invalid reader returns at once without taking the mutex.
    if (!valid_ || manager == nullptr)
        return {};
    RWMutexLock::LockGuard guard(readMutex_);
    return manager->read(*this);
}

void StatsReaderImp::dump()
{
    const int runNum = static_cast<int>(runId_.getRunId());
    const int groupNum = static_cast<int>(runId_.getGroupNum());
    const int pairNum = static_cast<int>(runId_.getComparePairNum());
    Logger::log(logger, Logger::Info, 0, "\t======================================");
    Logger::log(logger, Logger::Info, 0, "\tStats handle");
    // The numbers print in decimal after "0x", as they always have.
    Logger::log(logger, Logger::Info, 0, "\t\trun_id: 0x%.8d", runNum);
    Logger::log(logger, Logger::Info, 0, "\t\tgroup_num: 0x%.8d", groupNum);
    Logger::log(logger, Logger::Info, 0, "\t\tcompair_pair_num: 0x%.8d", pairNum);
    // This line prints the same three numbers in hexadecimal.
    Logger::log(logger, Logger::Info, 0, "\t\trunid: %.8x:%.8x:%.8x", runId_.getRunId(), runId_.getGroupNum(),
                runId_.getComparePairNum());
}
