/*
 * Implements the housekeeper loop and its janitor registry behind one mutex. start marks the
 * housekeeper STARTED, go releases run from its wait for the start, and stop asks the loop to end.
 * On each tick, run marks the due janitors while it holds the lock, copies them to work_, and
 * calls each one without the lock, so a janitor may add or remove janitors. recordRun clears the
 * due flag that remove waits on, so a janitor is dropped only after its current run has ended.
 */
#include "app/korvessa2_0/core/housekeeper/HouseKeeperImp.h"

#include <algorithm>

#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeperException.h"
#include "platform/kit/RWCancellation.h"

namespace {

// The configuration is read on every tick, so a trace switch takes effect while the loop runs; a
// missing configuration means no trace.
bool traceTicks()
{
    const ServerConfig* config = ServerConfig::getInstance();
    return config != nullptr && config->isTraceOn(ServerConfig::TRACE_HOUSEKEEPER);
}

// Logs the exception being handled (error kind).
void logCaught()
{
    // Describes the exception being handled, so this is only meaningful when called from inside a
    // catch block.
    const CaughtException caught = describeCurrentException();
    if (caught.kind == CaughtException::Kind::Korvessa)
        Logger::log(logger, Logger::Error, 0, "Caught KorvessaException:%s, message: %s", caught.name.c_str(),
                    caught.message.c_str());
    else if (caught.kind == CaughtException::Kind::Platform)
        Logger::log(logger, Logger::Error, 0, "Caught RWxmsg, message: %s", caught.message.c_str());
    else
        Logger::log(logger, Logger::Error, 0, "Caught unrecognized exception!");
}

} // namespace

// Both conditions share lock_, so each wait releases the same mutex that guards the state and the
// janitors.
HouseKeeperImp::HouseKeeperImp(int32_t tickSeconds) : tickSeconds_(tickSeconds), startStop_(lock_), janitorDone_(lock_)
{
    work_.reserve(10);
}

HouseKeeperImp::~HouseKeeperImp()
{
    // This only sets STOP_REQUESTED and signals; it does not wait for run to return.
    stop();
}

void HouseKeeperImp::start()
{
    RWMutexLock::LockGuard guard(lock_);
    // Only an IDLE housekeeper can start, so a second call throws.
    if (state_ != IDLE)
        throw HouseKeeperException("Housekeeper has already been started");
    state_ = STARTED;
}

void HouseKeeperImp::go()
{
    RWMutexLock::LockGuard guard(lock_);
    // Sets RUNNING whatever the state was, and wakes a run that is waiting for its start.
    state_ = RUNNING;
    startStop_.signal();
}

void HouseKeeperImp::stop()
{
    Logger::log(logger, Logger::Info, 0, "HouseKeeper::stop():");
    RWMutexLock::LockGuard guard(lock_);
    // On an IDLE housekeeper nothing changes; otherwise the signal wakes run, whether it waits for
    // its start or for a tick.
    if (state_ != IDLE) {
        state_ = STOP_REQUESTED;
        startStop_.signal();
    }
}

void HouseKeeperImp::add(const RWFunctor0& functor, int32_t interval)
{
    RWMutexLock::LockGuard guard(lock_);
    // Duplicates are matched by functor equality, and a duplicate's interval is ignored.
    for (const Janitor& j : janitors_) {
        if (j.body().functor == functor)
            return;
    }
    janitors_.push_back(Janitor(functor, interval));
}

void HouseKeeperImp::remove(const RWFunctor0& functor)
{
    RWMutexLock::LockGuard guard(lock_);
    const auto it =
        std::find_if(janitors_.begin(), janitors_.end(), [&](const Janitor& j) { return j.body().functor == functor; });
    if (it == janitors_.end())
        return;
    // A copy of the handle keeps the body alive: the wait below releases the lock, after which
    // other threads may change janitors_ and make the iterator stale.
    const Janitor janitor = *it;
    JanitorImp& body = janitor.body();
    if (body.due) {
        // Only the first remover waits for the run to end; others give up.
        if (body.waiters > 0)
            return;
        ++body.waiters;
        try {
            while (body.due)
                janitorDone_.wait();
        } catch (...) {
            --body.waiters;
            throw;
        }
        --body.waiters;
    }
    // The janitor is erased by equality with the copy rather than through the old iterator, which
    // may be stale after the wait.
    janitors_.erase(std::remove(janitors_.begin(), janitors_.end(), janitor), janitors_.end());
}

void HouseKeeperImp::recordRun(const Janitor& janitor, uint64_t tick)
{
    RWMutexLock::LockGuard guard(lock_);
    JanitorImp& j = janitor.body();
    // Clearing due is what lets a waiting remove go on.
    j.due = false;
    j.lastRun = static_cast<int64_t>(tick);
    // Wakes the removers only when one is waiting.
    if (j.waiters > 0)
        janitorDone_.signalAll();
}

// A janitor that fails is logged and counted as run, so that it stays on its
// interval and the others still run; only the kit's cancellation goes on.
void HouseKeeperImp::runJanitor(const Janitor& janitor, uint64_t tick)
{
    RWFunctor0 functor = janitor.body().functor;
    try {
        // Called without the housekeeper lock, so the functor may call add or remove.
        functor();
    } catch (const RWCancellation&) {
        // The run is recorded before the cancellation goes on, so that no remover waits forever
        // for this janitor.
        recordRun(janitor, tick);
        throw;
    } catch (...) {
        logCaught();
    }
    recordRun(janitor, tick);
    // Acts on any pending cancellation between janitors.
    rwServiceCancellation();
}

void HouseKeeperImp::run()
{
    {
        RWMutexLock::LockGuard guard(lock_);
        // Every run starts counting ticks from zero.
        tick_ = 0;
    }
    Logger::log(logger, Logger::Info, 0, "housekeeper_main()...");
    rwServiceCancellation();
    {
        RWMutexLock::LockGuard guard(lock_);
        // Waits only between start and go; a housekeeper that is still IDLE goes straight to the
        // loop.
        while (state_ == STARTED) {
            Logger::log(logger, Logger::Info, 0, "housekeeper_main(). Waiting to start...");
            startStop_.wait();
            // A stop that came while waiting is kept, so the loop below sees it.
            if (state_ != STOP_REQUESTED)
                state_ = RUNNING;
        }
    }
    Logger::log(logger, Logger::Info, 0, "housekeeper_main(). Starting...");
    for (;;) {
        rwServiceCancellation();
        uint64_t tick;
        {
            RWMutexLock::LockGuard guard(lock_);
            if (state_ == STOP_REQUESTED)
                return;
            bool stopped;
            try {
                // Ends on a stop, or at the tick: a signal alone is not a tick.
                stopped = startStop_.waitFor(static_cast<unsigned long>(tickSeconds_) * 1000UL,
                                             [this] { return state_ == STOP_REQUESTED; });
            } catch (const RWCancellation&) {
                throw;
            } catch (...) {
                // An unexpected error from the wait ends the loop and leaves the state as it was.
                logCaught();
                return;
            }
            if (stopped) {
                // After a stop seen here the state returns to IDLE, so start may be called again.
                state_ = IDLE;
                return;
            }
            tick = ++tick_;
            if (traceTicks())
                Logger::log(logger, Logger::Info, 0, "housekeeper_main(). Checking work ...");
            // due counts the janitors marked for this tick; when there are none, the loop goes
            // back to waiting.
            int due = 0;
            for (Janitor& j : janitors_) {
                JanitorImp& body = j.body();
                body.due = false;
                if (body.lastRun + static_cast<int64_t>(body.interval) >= static_cast<int64_t>(tick)) {
                    body.due = true;
                    ++due;
                }
            }
            if (due == 0)
                continue;
            // work_ is rebuilt under the lock and then read without it; only the thread in run
            // touches work_.
            work_.clear();
            for (const Janitor& j : janitors_) {
                if (j.body().due)
                    work_.push_back(j);
            }
        }
        if (traceTicks()) {
            Logger::log(logger, Logger::Info, 0, "housekeeper_main(). Work to do (%d)...",
                        static_cast<int>(work_.size()));
        }
        // Janitors run one after another in the order they were registered, each recording its own
        // run.
        for (const Janitor& j : work_)
            runJanitor(j, tick);
    }
}
