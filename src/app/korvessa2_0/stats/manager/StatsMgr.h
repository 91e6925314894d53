#pragma once
// The server-wide registry of the live statistics of running jobs, and the
// source of the change stamps every statistics body carries.
//
// Run execution registers a job with addJob once it has set every item to
// scheduled; the entry then lives as long as its keep count is positive: 1
// for the run (dropped by the run's StatsMgrUnkeepGuard), 1 per open
// job-specific reader, 1 per all-jobs read while it runs. A reader's read
// returns snapshot copies of the items whose stamp is newer than its previous
// read, plus every item still in progress.
//
// Locks: the registry lock (registry and stamp counter), the writers mutex
// (all-jobs readers wait while an addJob is stamping), the keep lock (keep
// counts) and the items' own locks. No code holds one of them while it takes
// another, so they cannot deadlock; nextStamp is called only by code that
// holds no item lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/stats/handles/StatsHandle.h"
#include "app/korvessa2_0/stats/manager/StatsMgrJobStats.h"
#include "app/korvessa2_0/stats/manager/StatsMgrUnkeepGuard.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWReadersWriterLock.h"

class StatsReaderImp;

class StatsMgr : public ProcessWide<StatsMgr> {
    friend class ProcessWide<StatsMgr>;

public:
    static StatsMgr* instance(int32_t count);

    int32_t getCount() const { return count_; }
    int32_t getSecondCount() const { return secondCount_; }

    // Registers (or replaces) the job's entry with one keep, stamps all its
    // items with one new stamp and sets the guard to the job. Always true.
    bool addJob(const StatsMgrJobStats& entry, StatsMgrUnkeepGuard& guard);
    // Pins the job of the run id; false when it has no keep count.
    bool keep(const RunID& runId);
    // Drops one pin; the entry goes when the count reaches 0.
    void unkeep(const RunID& runId);
    // A copy of the job's entry (sharing its body); empty when the job is not
    // registered. Callers look up only jobs they have pinned.
    StatsMgrJobStats findJob(const RunID& runId);
    // The reader's snapshots in pre-order (jobs by run id, each followed by
    // its groups and their pairs); advances its last-read stamp. The caller
    // serialises reads of one reader.
    std::vector<StatsHandle> read(StatsReaderImp& reader);

    // A new stamp, stored at the destination (when given) unless that holds a
    // newer one already.
    void nextStamp(std::atomic<uint64_t>* destination);
    uint64_t currentStamp();

private:
    explicit StatsMgr(int32_t count) : count_(count) { }

    // Visits one item: appends its snapshot when it changed in (last, now]
    // or is still in progress.
    void visit(const StatsHandle& item, bool isPair, uint64_t last, uint64_t now, std::vector<StatsHandle>& out);
    // The entries an all-jobs read walks, each pinned by a guard.
    std::vector<StatsMgrJobStats> pinIncompleteJobs(std::vector<StatsMgrUnkeepGuard>& guards);

    int32_t count_;
    int32_t secondCount_ = 500;

    // Guards the registry and the stamp counter. Keys are job run ids: the
    // registry's order is that of RunID (job run id, 0, 0).
    RWReadersWriterLock registryLock_;
    std::map<uint32_t, StatsMgrJobStats> registry_;
    // An all-jobs read waits while an addJob is between its registration and
    // the end of its stamping, so it never takes a "now" that an unstamped
    // item would fall behind.
    RWMutexLock writersMutex_;
    RWCondition readersCondition_{writersMutex_};
    int32_t waitingReaders_ = 0;
    int32_t activeWriters_ = 0;
    std::atomic<uint64_t> stampCounter_{0};
    // Guards the keep counts. A registry entry exists while its count does.
    RWReadersWriterLock keepLock_;
    std::map<uint32_t, int32_t> keepCounts_;
};
