#pragma once
// The state of one client's view of running jobs: what it watches, how deep,
// and the stamp of its previous read. A reader on one job keeps that job's
// statistics registered for as long as it lives.

#include <cstdint>
#include <vector>

#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/handles/StatsHandle.h"
#include "app/korvessa2_0/stats/manager/StatsMgrJobStats.h"
#include "platform/kit/RWMutexLock.h"

class StatsReaderImp : public HandleObjImp {
public:
    // A job run id of 0 reads all running jobs; otherwise the reader pins the
    // job and is valid only when the job is registered.
    StatsReaderImp(const RunID& runId, int32_t depth);
    // Unpins the job.
    ~StatsReaderImp() override;

    void dump() override;

    bool isValid() const { return valid_; }
    // Snapshots of what changed since the previous read and what is in
    // progress; empty for a reader that is not valid. Reads of one reader are
    // serialised, so each sees and advances the last-read stamp alone.
    std::vector<StatsHandle> read();

    // For StatsMgr::read, which runs under the read mutex.
    const RunID& getRunId() const { return runId_; }
    int32_t getDepth() const { return depth_; }
    uint64_t getLastReadStamp() const { return lastReadStamp_; }
    void setLastReadStamp(uint64_t stamp) { lastReadStamp_ = stamp; }
    const StatsMgrJobStats& getJobEntry() const { return jobEntry_; }

private:
    const RunID runId_;
    uint64_t lastReadStamp_ = 0;
    const int32_t depth_;
    bool valid_ = false;
    bool kept_ = false;
    // A copy of the pinned entry (sharing its body), not a reference into the
    // registry: an addJob that replaces the entry cannot change what a read
    // in progress walks.
    StatsMgrJobStats jobEntry_;
    RWMutexLock readMutex_;
};
