/*
 * Implements the registry of running jobs' statistics. addJob registers an entry and stamps its
 * items, keep and unkeep count pins, and an entry goes when its count reaches 0. read walks the
 * entries and hands a reader snapshots of items that changed or are in progress. Stamps come from
 * one counter advanced under the registry lock, and each item keeps the highest stamp stored into
 * it. An all-jobs read first waits for any addJob still stamping, then pins each entry it walks.
 */
#include "app/korvessa2_0/stats/manager/StatsMgr.h"

#include <algorithm>

#include "app/korvessa2_0/stats/handles/StatsHandleImp.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/readers/StatsReaderImp.h"

namespace {

// Stores the stamp unless the destination holds a newer one: a late store of
// an older stamp (addJob stamping an item that a runner just changed) must
// not hide the newer change from readers.
void raiseStamp(std::atomic<uint64_t>& destination, uint64_t stamp)
{
    uint64_t held = destination.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads held, so the loop ends once the store succeeds or
    // another thread has stored a stamp at least as new. For example, with held 7 and stamp 5,
    // nothing is stored.
    while (held < stamp && !destination.compare_exchange_weak(held, stamp, std::memory_order_acq_rel)) { }
}

} // namespace

StatsMgr* StatsMgr::instance(int32_t count)
{
    return create(count);
}

void StatsMgr::nextStamp(std::atomic<uint64_t>* destination)
{
    // The write lock covers both the increment and the store at the destination. So a currentStamp
    // that returns N runs only after stamp N has reached its destination.
    RWReadersWriterLock::WriteLockGuard guard(registryLock_);
    const uint64_t stamp = stampCounter_.load(std::memory_order_relaxed) + 1;
    stampCounter_.store(stamp, std::memory_order_relaxed);
    if (destination != nullptr)
        raiseStamp(*destination, stamp);
}

uint64_t StatsMgr::currentStamp()
{
    RWReadersWriterLock::ReadLockGuard guard(registryLock_);
    return stampCounter_.load(std::memory_order_relaxed);
}

bool StatsMgr::addJob(const StatsMgrJobStats& entry, StatsMgrUnkeepGuard& guard)
{
    const uint32_t id = entry.getJob().getRunId().getRunId();
    {
        RWReadersWriterLock::WriteLockGuard lock(registryLock_);
        // A second registration of the same job run id replaces the entry. The keep count below is
        // then incremented, not reset.
        registry_[id] = entry;
    }
    {
        RWMutexLock::LockGuard lock(writersMutex_);
        // The writer count goes up before the stamp is taken. An all-jobs read that starts during
        // the stamping therefore waits until every item carries the stamp.
        ++activeWriters_;
    }
    // The stamp is drawn into a local first and then raised into each item under that item's lock.
    // This way no item lock is held while nextStamp takes the registry lock.
    std::atomic<uint64_t> stamp{0};
    nextStamp(&stamp);
    const uint64_t s = stamp.load();
    auto stampItem = [s](const StatsHandle& item) {
        StatsHandleLock lock(item);
        raiseStamp(*item.imp().stampField(), s);
    };
    stampItem(entry.getJob());
    for (const StatsMgrGroupStats& group : entry) {
        stampItem(group.getGroup());
        for (const RunningComparePairStatsHandle& pair : group)
            stampItem(pair);
    }
    {
        RWReadersWriterLock::WriteLockGuard lock(keepLock_);
        // This keep belongs to the run and is dropped through the guard set below.
        ++keepCounts_[id];
    }
    {
        RWMutexLock::LockGuard lock(writersMutex_);
        // Only the last active writer wakes the readers, and only when at least one of them is
        // waiting.
        if (--activeWriters_ == 0 && waitingReaders_ > 0)
            readersCondition_.signalAll();
    }
    guard.setJobRunId(id);
    return true;
}

bool StatsMgr::keep(const RunID& runId)
{
    RWReadersWriterLock::WriteLockGuard lock(keepLock_);
    auto it = keepCounts_.find(runId.getRunId());
    // A job with no count was never registered or has already been dropped, and keep does not
    // revive it.
    if (it == keepCounts_.end())
        return false;
    ++it->second;
    return true;
}

void StatsMgr::unkeep(const RunID& runId)
{
    const uint32_t id = runId.getRunId();
    bool remove = false;
    {
        RWReadersWriterLock::WriteLockGuard lock(keepLock_);
        auto it = keepCounts_.find(id);
        if (it == keepCounts_.end())
            return;
        // For example, a count of 2 (the run plus one reader) drops to 1 on the first unkeep. The
        // second unkeep erases the count and removes the entry.
        if (--it->second == 0) {
            keepCounts_.erase(it);
            remove = true;
        }
    }
    if (remove) {
        // The entry's last handles may go here; a reader that still holds a
        // copy keeps the bodies alive.
        StatsMgrJobStats removed;
        // removed is declared before the lock guard, so it is destroyed after the registry lock is
        // released. Bodies freed with it are therefore destroyed outside the lock.
        RWReadersWriterLock::WriteLockGuard lock(registryLock_);
        auto it = registry_.find(id);
        if (it != registry_.end()) {
            removed = it->second;
            registry_.erase(it);
        }
    }
}

StatsMgrJobStats StatsMgr::findJob(const RunID& runId)
{
    RWReadersWriterLock::ReadLockGuard lock(registryLock_);
    auto it = registry_.find(runId.getRunId());
    return it == registry_.end() ? StatsMgrJobStats() : it->second;
}

std::vector<StatsMgrJobStats> StatsMgr::pinIncompleteJobs(std::vector<StatsMgrUnkeepGuard>& guards)
{
    {
        RWMutexLock::LockGuard lock(writersMutex_);
        // The read waits while any addJob is between registration and the end of its stamping. The
        // loop re-checks the count after each wake.
        while (activeWriters_ > 0) {
            ++waitingReaders_;
            readersCondition_.wait();
            --waitingReaders_;
        }
    }
    // The keys are copied under the read lock and the lock is released, so pinning below takes the
    // keep lock without holding the registry lock.
    std::vector<uint32_t> keys;
    {
        RWReadersWriterLock::ReadLockGuard lock(registryLock_);
        keys.reserve(registry_.size());
        for (const auto& item : registry_)
            keys.push_back(item.first);
    }
    std::vector<StatsMgrJobStats> jobs;
    for (uint32_t id : keys) {
        {
            RWReadersWriterLock::WriteLockGuard lock(keepLock_);
            auto it = keepCounts_.find(id);
            // A job that was unkept to 0 after its key was copied is skipped.
            if (it == keepCounts_.end())
                continue;
            ++it->second;
        }
        // The guard is made as soon as the pin is taken. The pin is therefore dropped even when
        // the entry turns out to be missing or complete.
        guards.emplace_back(id);
        StatsMgrJobStats entry = findJob(RunID(id, 0, 0));
        if (!entry.isValid())
            continue;
        bool incomplete;
        {
            StatsHandleLock lock(entry.getJob());
            incomplete = entry.getJob().isIncomplete();
        }
        if (incomplete)
            jobs.push_back(entry);
    }
    return jobs;
}

void StatsMgr::visit(const StatsHandle& item, bool isPair, uint64_t last, uint64_t now, std::vector<StatsHandle>& out)
{
    StatsHandleLock lock(item);
    const uint64_t stamp = item.getStamp();
    // Only stamps in (last, now] count as changed. For example, with last 4 and now 9, stamps 5 to
    // 9 count. A stamp of 10, drawn after now was taken, is reported by the next read, whose last
    // is 9.
    const bool changed = last < stamp && stamp <= now;
    // A pair counts as in progress only while it is running. A job or group counts as in progress
    // while it is incomplete.
    const bool inProgress = isPair ? item.getState() == StatsHandleImp::stateRunning : item.isIncomplete();
    if (changed || inProgress)
        out.push_back(item.snapshot());
}

std::vector<StatsHandle> StatsMgr::read(StatsReaderImp& reader)
{
    const uint64_t now = currentStamp();
    const uint64_t last = reader.getLastReadStamp();
    const RunID& runId = reader.getRunId();
    const uint32_t j = runId.getRunId();
    const uint32_t g = runId.getGroupNum();
    const uint32_t p = runId.getComparePairNum();
    // A reader on a group or pair counts its depth from the group, so one level is added. For
    // example, a reader on job 7, group 2 with depth 1 gets levels 2 and walks the job, group 2
    // and that group's pairs.
    const int32_t levels = reader.getDepth() + (j != 0 && g != 0 ? 1 : 0);

    // Released only after the result is built: they unpin the jobs an
    // all-jobs read pinned.
    std::vector<StatsMgrUnkeepGuard> guards;
    std::vector<StatsMgrJobStats> jobs;
    // A job-specific reader walks the entry it holds, and an invalid entry yields no snapshots.
    // Only an all-jobs read pins entries here.
    if (j != 0) {
        if (reader.getJobEntry().isValid())
            jobs.push_back(reader.getJobEntry());
    } else {
        jobs = pinIncompleteJobs(guards);
    }

    std::vector<StatsHandle> result;
    for (const StatsMgrJobStats& job : jobs) {
        visit(job.getJob(), false, last, now, result);
        if (levels < 1)
            continue;
        // A group or pair number beyond the entry selects nothing.
        const size_t firstGroup = g != 0 ? g - 1 : 0;
        const size_t endGroup = g != 0 ? std::min<size_t>(g, job.groupCount()) : job.groupCount();
        for (size_t gi = firstGroup; gi < endGroup; ++gi) {
            const StatsMgrGroupStats& group = job.group(gi);
            visit(group.getGroup(), false, last, now, result);
            if (levels < 2)
                continue;
            const size_t firstPair = p != 0 ? p - 1 : 0;
            const size_t endPair = p != 0 ? std::min<size_t>(p, group.pairCount()) : group.pairCount();
            for (size_t pi = firstPair; pi < endPair; ++pi)
                visit(group.pair(pi), true, last, now, result);
        }
    }
    // The stamp taken at the start becomes the next read's lower bound, so an item stamped during
    // this read is reported by the next one.
    reader.setLastReadStamp(now);
    return result;
}
