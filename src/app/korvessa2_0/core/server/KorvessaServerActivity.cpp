// The thread activity registry and the thread settings of each kind of thread.
#include "app/korvessa2_0/core/server/KorvessaServer.h"

#include <sched.h>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/log/Logger.h"

// Registering a hash that is already present only replaces its text. A thread can therefore
// register again with a new state, such as "idle()", without adding a second entry.
void KorvessaServer::registerThread(unsigned hash, const char* text)
{
    RWMutexLock::LockGuard guard(activityLock_);
    auto found = activities_.find(hash);
    if (found != activities_.end())
        found->second.setText(text);
    else
        activities_.emplace(hash, RunnableInfo(text));
}

// Unlike registerThread, an unknown hash is ignored here, so only threads that registered first
// get their text updated.
void KorvessaServer::setActivity(unsigned hash, const char* text)
{
    RWMutexLock::LockGuard guard(activityLock_);
    auto found = activities_.find(hash);
    if (found != activities_.end())
        found->second.setText(text);
}

std::string KorvessaServer::getActivity(unsigned hash)
{
    RWMutexLock::LockGuard guard(activityLock_);
    auto found = activities_.find(hash);
    return found != activities_.end() ? std::string(found->second.text()) : std::string("????");
}

// Erasing a hash that is not present does nothing.
void KorvessaServer::unregisterThread(unsigned hash)
{
    RWMutexLock::LockGuard guard(activityLock_);
    activities_.erase(hash);
}

// The lock is held for the whole listing, so no entry is added or erased while the loop walks the
// map. Each hash is printed zero-padded to eight digits.
void KorvessaServer::dumpActivities()
{
    RWMutexLock::LockGuard guard(activityLock_);
    Logger::log(logger, Logger::Info, 0, "ThreadId\tProcess Info");
    Logger::log(logger, Logger::Info, 0, "========\t===================================================");
    for (const auto& entry : activities_)
        Logger::log(logger, Logger::Info, 0, "%8.8u\t%s", entry.first, entry.second.text());
}

RWThreadAttribute KorvessaServer::makeThreadAttribute(int kind) const
{
    const uint32_t kWorkerDefaultStack = 2097152;
    ServerConfig* config = ServerConfig::getInstance();
    uint32_t size = 0;
    // For Worker, a missing config and a configured size of zero both give 2097152 bytes. For the
    // other listed kinds, and for any unlisted kind, zero keeps the platform's default stack.
    switch (kind) {
    case Worker:
        size = config ? config->getWorkerStackSize() : 0;
        if (size == 0)
            size = kWorkerDefaultStack;
        break;
    case Runner:
        size = config ? config->getRunnerStackSize() : 0;
        break;
    case RowHashReader:
        size = config ? config->getRowhashStackSize() : 0;
        break;
    case Sorter:
        size = config ? config->getNsortStackSize() : 0;
        break;
    case ConfirmOutOfSync:
        size = config ? config->getCoosStackSize() : 0;
        break;
    default:
        break;
    }
    RWThreadAttribute attribute;
    // A size of zero returns the attribute untouched, so the thread gets the default stack.
    if (size == 0)
        return attribute;
    if (attribute.canGetStackCommitSize())
        Logger::log(logger, Logger::Info, 0, "Current commit stack size is %d",
                    static_cast<int>(attribute.getStackCommitSize()));
    // Where the platform cannot set a commit size, the requested size is dropped and the attribute
    // is still returned.
    if (attribute.canSetStackCommitSize()) {
        attribute.setStackCommitSize(size);
        Logger::log(logger, Logger::Info, 0, "Set commit stack size to %d",
                    static_cast<int>(attribute.getStackCommitSize()));
    }
    return attribute;
}

void KorvessaServer::readPriorities()
{
    // The default time-sharing scheduler has a single static priority; only a
    // policy with a range of priorities makes them worth adjusting.
    int minimum = sched_get_priority_min(SCHED_OTHER);
    int maximum = sched_get_priority_max(SCHED_OTHER);
    // A negative value is the error return of sched_get_priority_min or max. A range with maximum
    // <= minimum holds only one priority, so there is nothing to adjust.
    if (minimum < 0 || maximum <= minimum)
        return;
    minimumPriority_ = minimum;
    maximumPriority_ = maximum;
    // Normal priority is taken as the bottom of the range.
    normalPriority_ = minimum;
    prioritiesKnown_ = true;
}

void KorvessaServer::setThreadPriority(const RWRunnable& thread, int)
{
    if (!thread.isValid() || !prioritiesKnown_)
        return;
}
