/*
 * Wraps a HandleMgr with two sets, guarded by setsLock_, that record which handles are pinned by
 * calls (kept_) and which are idle; tableLock_ guards the table. Where both locks are needed they
 * are always taken sets first, then table, while insert and remove take them one after the other.
 * Every path that removes objects takes them out under the locks and lets a unique_ptr delete them
 * after the locks are released. A handle moves from insert (kept) to unkeep (idle) to keep (kept
 * again), and leaves through remove, removeOwnedBy or the expiry pass janitor, which scans idle
 * under both locks and then removes each candidate separately.
 */
#include "app/korvessa2_0/core/handles/HandleMgrJanitor.h"

#include <cassert>
#include <memory>
#include <vector>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/handles/RefusedHandleLog.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"
#include "platform/kit/RWCancellation.h"

namespace {
// Null and empty both become "un-named".
const char* nameOrDefault(const char* name)
{
    return name != nullptr && name[0] != '\0' ? name : "un-named";
}
} // namespace

// table_ is declared after name_ and clock_, so both are already set when it is built from them; a
// null clock is replaced by systemSeconds first.
HandleMgrJanitor::HandleMgrJanitor(const char* name, int32_t idleTimeout, int32_t tableSize, bool verbose,
                                   SecondsClock clock)
    : name_(nameOrDefault(name)), idleTimeout_(idleTimeout), tableSize_(tableSize),
      clock_(clock ? std::move(clock) : SecondsClock(systemSeconds)), table_(tableSize, name_, clock_),
      verbose_(verbose)
{ }

// The table is built anew rather than copied from other.table_, because HandleMgr copies share one
// table.
HandleMgrJanitor::HandleMgrJanitor(const HandleMgrJanitor& other)
    : name_(other.name_), idleTimeout_(other.idleTimeout_), tableSize_(other.tableSize_), clock_(other.clock_),
      table_(other.tableSize_, other.name_, other.clock_), verbose_(other.verbose_)
{ }

HandleMgrJanitor::~HandleMgrJanitor()
{
    if (verbose_) {
        // The sizes are read under the lock, and the lock is let go before logging.
        size_t kept, idle;
        {
            RWMutexLock::LockGuard guard(setsLock_);
            kept = kept_.size();
            idle = idle_.size();
        }
        Logger::log(logger, Logger::Info, 0, "Janitor(%s).kept.size() = %d", name_.c_str(), static_cast<int>(kept));
        Logger::log(logger, Logger::Info, 0, "Janitor(%s).idle.size() = %d", name_.c_str(), static_cast<int>(idle));
    }
}

// Takes setsLock_ itself, so every caller here calls it with no lock held.
size_t HandleMgrJanitor::keptSize()
{
    RWMutexLock::LockGuard guard(setsLock_);
    return kept_.size();
}

// Cancellation is serviced before an operation takes its first lock, never
// between the table change and the matching set change, so a cancelled call
// leaves no object behind that no set knows of.
uint64_t HandleMgrJanitor::insert(HandleObj* obj)
{
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::insert(" KORV_PTR_FMT ") entered. handles.size=%d, kept.size=%d",
                    name_.c_str(), ptrArg(obj), tableSize_, static_cast<int>(keptSize()));
    }
    rwServiceCancellation();
    uint64_t handle;
    {
        RWMutexLock::LockGuard guard(tableLock_);
        handle = table_.insert(obj);
    }
    // A null object yields kNoHandle and never enters kept_.
    if (handle != kNoHandle) {
        RWMutexLock::LockGuard guard(setsLock_);
        kept_.insert(handle);
    }
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::insert(" KORV_PTR_FMT
                    ") exit. handles.size=%d, kept.size=%d, handle=" KORV_HANDLE_FMT,
                    name_.c_str(), ptrArg(obj), tableSize_, static_cast<int>(keptSize()), handle);
    }
    return handle;
}

void HandleMgrJanitor::remove(uint64_t handle)
{
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::remove(" KORV_HANDLE_FMT ") entered. handles.size=%d, kept.size=%d",
                    name_.c_str(), handle, tableSize_, static_cast<int>(keptSize()));
    }
    rwServiceCancellation();
    // The unique_ptr deletes the object when remove returns, after both locks are let go; the exit
    // log still sees it alive.
    std::unique_ptr<HandleObj> obj;
    {
        RWMutexLock::LockGuard guard(tableLock_);
        obj.reset(table_.take(handle));
    }
    {
        RWMutexLock::LockGuard guard(setsLock_);
        // Both sets drop the handle even when take found nothing.
        kept_.erase(handle);
        idle_.erase(handle);
    }
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::remove(" KORV_HANDLE_FMT
                    ") exit. handles.size=%d, kept.size=%d, obj=" KORV_PTR_FMT,
                    name_.c_str(), handle, tableSize_, static_cast<int>(keptSize()), ptrArg(obj.get()));
    }
}

size_t HandleMgrJanitor::removeOwnedBy(uint64_t owner)
{
    if (owner == 0 || owner == kNoHandle)
        return 0;
    rwServiceCancellation();
    std::vector<std::unique_ptr<HandleObj>> taken;
    {
        // Both locks, sets first as everywhere: a handle leaves its set in the
        // same step as its object leaves the table, so no keep can resolve it
        // after this block, and no expiry pass can find it in idle and delete
        // it a second time. The objects are deleted after both locks are let
        // go (see the class comment).
        RWMutexLock::LockGuard setsGuard(setsLock_);
        // Checked again once the sets lock is held, still before any change, so a cancellation
        // here also leaves the table and the sets matching.
        rwServiceCancellation();
        RWMutexLock::LockGuard tableGuard(tableLock_);
        for (std::set<uint64_t>* handles : {&kept_, &idle_}) {
            for (auto it = handles->begin(); it != handles->end();) {
                // A handle whose object is gone is skipped and stays in its set.
                const HandleObj* obj = table_.lookup(*it);
                if (obj == nullptr || obj->getOwner() != owner) {
                    ++it;
                    continue;
                }
                taken.emplace_back(table_.take(*it));
                assert(taken.back() != nullptr);
                // erase returns the next element, so the loop carries on after removing one.
                it = handles->erase(it);
            }
        }
    }
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::removeOwnedBy(" KORV_HANDLE_FMT ") removed %d, kept.size=%d", name_.c_str(),
                    owner, static_cast<int>(taken.size()), static_cast<int>(keptSize()));
    }
    const size_t count = taken.size();
    // The count is taken first, and clear then deletes the objects with no lock held.
    taken.clear();
    return count;
}

// The lookup and the move to kept happen under the sets lock, and a handle
// in neither set is being deleted by an expiry pass: so an object handed out
// here is never one that the pass deletes.
HandleObj* HandleMgrJanitor::keep(uint64_t handle)
{
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0, "HandleMgrJanitor(%s)::keep(" KORV_HANDLE_FMT ") entered.", name_.c_str(),
                    handle);
    }
    rwServiceCancellation();
    HandleObj* obj = nullptr;
    size_t kept;
    {
        RWMutexLock::LockGuard setsGuard(setsLock_);
        const bool isIdle = idle_.count(handle) != 0;
        // The table is consulted only for a handle in one of the sets; a handle in neither (just
        // inserted, or marked by an expiry pass) is refused even if its object still sits in the
        // table.
        if (isIdle || kept_.count(handle) != 0) {
            rwServiceCancellation();
            RWMutexLock::LockGuard tableGuard(tableLock_);
            obj = table_.lookup(handle);
        }
        if (obj != nullptr && isIdle) {
            // kept_ is a set with no counts: a handle kept twice goes back to idle on the first
            // unkeep.
            kept_.insert(handle);
            idle_.erase(handle);
        }
        kept = kept_.size();
    }
    if (obj == nullptr) {
        RefusedHandleLog::note(name_.c_str(), handle);
        // Thrown after both locks are let go, once the refusal has been noted.
        throw HandleMgrJanitorBadHandle(KorvessaException::formatted, "No such handle: " KORV_HANDLE_FMT, handle);
    }
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::keep(" KORV_HANDLE_FMT
                    ") exit. handles.size=%d, kept.size=%d, obj=" KORV_PTR_FMT,
                    name_.c_str(), handle, tableSize_, static_cast<int>(kept), ptrArg(obj));
    }
    return obj;
}

bool HandleMgrJanitor::unkeep(uint64_t handle)
{
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0, "HandleMgrJanitor(%s)::unkeep(" KORV_HANDLE_FMT ") entered.",
                    name_.c_str(), handle);
    }
    rwServiceCancellation();
    size_t kept;
    bool found = false;
    {
        RWMutexLock::LockGuard setsGuard(setsLock_);
        // Only a kept handle becomes idle; an idle one stays idle but is still re-stamped, which
        // restarts its time-out.
        if (kept_.erase(handle) != 0)
            idle_.insert(handle);
        kept = kept_.size();
        RWMutexLock::LockGuard tableGuard(tableLock_);
        if (HandleObj* obj = table_.lookup(handle)) {
            // touch stores the current clock second, and the next expiry pass measures idleness
            // from it.
            obj->touch(clock_());
            found = true;
        }
    }
    if (verbose_) {
        Logger::log(logger, Logger::Info, 0,
                    "HandleMgrJanitor(%s)::unkeep(" KORV_HANDLE_FMT ") exit. handles.size=%d, kept.size=%d",
                    name_.c_str(), handle, tableSize_, static_cast<int>(kept));
    }
    return found;
}

std::vector<uint64_t> HandleMgrJanitor::janitor()
{
    // now is read once, so every idle object in this pass is measured against the same second.
    const int64_t now = clock_();
    std::vector<uint64_t> expired;
    rwServiceCancellation();
    {
        RWMutexLock::LockGuard setsGuard(setsLock_);
        rwServiceCancellation();
        RWMutexLock::LockGuard tableGuard(tableLock_);
        for (uint64_t handle : idle_) {
            const HandleObj* obj = table_.lookup(handle);
            if (obj != nullptr &&
                static_cast<double>(now - obj->getLastAccessTime()) > static_cast<double>(idleTimeout_)) {
                expired.push_back(handle);
            }
        }
    }
    std::vector<uint64_t> deleted;
    // Each candidate is removed in its own short lock steps, so other calls can run between
    // deletions.
    for (uint64_t handle : expired) {
        if (verbose_) {
            Logger::log(logger, Logger::Info, 0,
                        "HandleMgrJanitor(%s)::janitor() deleting idle, about to acquire mutex", name_.c_str());
        }
        rwServiceCancellation();
        bool marked;
        {
            RWMutexLock::LockGuard guard(setsLock_);
            // A call may have kept it since the scan: then it is spared.
            marked = idle_.erase(handle) != 0;
        }
        if (verbose_) {
            Logger::log(logger, Logger::Info, 0, "HandleMgrJanitor(%s)::janitor() deleting idle, released mutex",
                        name_.c_str());
        }
        if (marked) {
            if (verbose_) {
                Logger::log(logger, Logger::Info, 0,
                            "HandleMgrJanitor(%s)::janitor() deleting handle, handle=(" KORV_HANDLE_FMT ")",
                            name_.c_str(), handle);
            }
            std::unique_ptr<HandleObj> obj;
            {
                RWMutexLock::LockGuard guard(tableLock_);
                obj.reset(table_.take(handle));
            }
            // take finds nothing when remove took the object after this pass marked it, so only
            // handles this pass itself deleted are reported.
            if (obj)
                deleted.push_back(handle);
        }
    }
    // Every object listed here has already been deleted, each at the end of its loop step.
    return deleted;
}

void HandleMgrJanitor::dump()
{
    rwServiceCancellation();
    // Both locks stay held while each dump runs, so a slow dump delays every other call on the
    // table.
    RWMutexLock::LockGuard setsGuard(setsLock_);
    rwServiceCancellation();
    RWMutexLock::LockGuard tableGuard(tableLock_);
    for (const std::set<uint64_t>* handles : {&kept_, &idle_}) {
        for (uint64_t handle : *handles) {
            if (HandleObj* obj = table_.lookup(handle))
                obj->dump();
        }
    }
}
