#include "app/korvessa2_0/core/server/KorvessaServer.h"

#include <cassert>
#include <ctime>
#include <string>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/core/server/ServingLimits.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWRunnableSelf.h"

namespace {
const unsigned long kPoolStartTimeoutMs = 120000;
} // namespace

KorvessaServer::KorvessaServer(int poolSize)
    : workerAttribute_(makeThreadAttribute(Worker)), poolSize_(poolSize),
      pool_(RWServerPool::make(static_cast<size_t>(poolSize), workerAttribute_)), houseKeeper_(kHousekeeperTickSeconds),
      shutdownCondition_(shutdownLock_), nextBinding_(0)
{
    readPriorities();
    ServingGuard::Host host;
    host.othersWaiting = [this] { return pool_.entries() > 0; };
    host.stopping = [this] { return stopping_.load(); };
    host.gate = &gate_;
    const int objects = poolSize_ + ServingLimits::kMaxSpareThreads;
    for (int i = 0; i < objects; ++i) {
        servingThreads_.push_back(KorvessaThread(i));
        guards_.emplace_back(new ServingGuard(servingThreads_.back().service().context(), host));
    }
    nextBinding_ = objects;
    int64_t t = static_cast<int64_t>(time(nullptr));
    timeSlots_[0] = t;
    timeSlots_[1] = t;
}

KorvessaServer::~KorvessaServer()
{
    bool poolStarted = state_ != Created;
    // A stop requested before the listener started never ended it, and the
    // pool cannot be joined while it runs.
    stopListener();
    if (state_ == Started) {
        closeServingConnections();
        pool_.stop();
        state_ = Stopping;
    }
    houseKeeper_.stop();
    RWRunnableFunction housekeeperTask;
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        housekeeperTask = housekeeperTask_;
    }
    if (housekeeperTask.isValid())
        housekeeperTask.join();
    // Also after waitForShutdown stopped it: no pool thread may still serve
    // while the clean-up deletes what the operations use.
    if (poolStarted)
        pool_.join();
    {
        RWMutexLock::LockGuard guard(activityLock_);
        activities_.clear();
    }
    if (timerThread_.isValid()) {
        timerStop_ = true;
        timerThread_.join();
    }
}

bool KorvessaServer::start()
{
    if (state_ == Started)
        return true;
    // A pool that was stopped is never started again.
    assert(state_ == Created);
    pool_.start();
    RWWaitStatus status = pool_.wait(RW_THR_RUNNING | RW_THR_SERVER_WAIT, kPoolStartTimeoutMs);
    bool started = false;
    if (status == RW_THR_SIGNALED) {
        RWExecutionState execution = pool_.getExecutionState();
        started = execution == RW_THR_RUNNING || execution == RW_THR_SERVER_WAIT;
    } else if (status == RW_THR_TIMEOUT) {
        Logger::log(logger, Logger::Error, 999, "KorvessaServer main thread start timed out");
    } else {
        Logger::log(logger, Logger::Error, 999, "KorvessaServer main thread start unrecognized result");
    }
    if (started)
        state_ = Started;
    else
        Logger::log(logger, Logger::Error, 999, "KorvessaServer main thread start failed to start");

    timerStop_ = false;
    timerThread_ = RWThreadFunction::make([this] { timer(); });
    timerThread_.start();
    return started;
}

void KorvessaServer::timer()
{
    Logger::log(logger, Logger::Info, 0, "Starting timer ...");
    slotIndex_ = 0;
    int64_t t = static_cast<int64_t>(time(nullptr));
    for (;;) {
        timeSlots_[slotIndex_].store(t, std::memory_order_relaxed);
        publishedSlot_.store(&timeSlots_[slotIndex_], std::memory_order_release);
        if (timerStop_)
            break;
        struct timespec second = {1, 0};
        nanosleep(&second, nullptr);
        slotIndex_ ^= 1;
        t = static_cast<int64_t>(time(nullptr));
    }
}

int64_t KorvessaServer::now() const
{
    std::atomic<int64_t>* slot = publishedSlot_.load(std::memory_order_acquire);
    return slot ? slot->load(std::memory_order_relaxed) : timeSlots_[0].load(std::memory_order_relaxed);
}

bool KorvessaServer::startHousekeeper()
{
    if (state_ != Started && state_ != Stopping)
        return false;
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        if (housekeeperStarted_)
            return true;
    }
    houseKeeper_.start();
    RWRunnableFunction task = RWRunnableFunction::make([this] { housekeeper(); });
    if (state_ == Stopping)
        state_ = Started;
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        housekeeperTask_ = task;
    }
    pool_.enqueue(task);
    houseKeeper_.go();
    RWMutexLock::LockGuard guard(tasksLock_);
    housekeeperStarted_ = true;
    return true;
}

void KorvessaServer::stopHousekeeper()
{
    {
        RWMutexLock::LockGuard guard(tasksLock_);
        if (!housekeeperStarted_)
            return;
        housekeeperStarted_ = false;
    }
    houseKeeper_.stop();
}

void KorvessaServer::shutdown(bool noWait)
{
    stopping_ = true;
    // A stop that does not wait for the jobs ends their waits for a
    // repository connection: a run would otherwise wait for ever where the
    // pool is out of connections, and the stop with it.
    if (noWait)
        if (Persistence* pool = Persistence::getInstance())
            pool->endWaits();
    if (state_ == Started) {
        stopListener();
        stopHousekeeper();
        std::function<void(bool)> stopJobs;
        {
            RWMutexLock::LockGuard guard(shutdownLock_);
            shutdownNoWait_ = noWait;
            stopJobs = runningJobsStop_;
        }
        // Called unlocked: the jobs end on their own threads, which may log or
        // ask the server for its state meanwhile.
        if (stopJobs)
            stopJobs(noWait);
    }
    RWMutexLock::LockGuard guard(shutdownLock_);
    shutdownRequested_ = true;
    shutdownCondition_.signal();
}

void KorvessaServer::setRunningJobsStop(std::function<void(bool cancel)> stop)
{
    RWMutexLock::LockGuard guard(shutdownLock_);
    runningJobsStop_ = std::move(stop);
}

void KorvessaServer::waitForShutdown()
{
    RWMutexLock::LockGuard guard(shutdownLock_);
    while (!shutdownRequested_)
        shutdownCondition_.wait();
    if (shutdownNoWait_)
        pool_.requestCancellation();
    state_ = Stopping;
    stopping_ = true;
    // The grace counts from here, once the listener, the housekeeper and the
    // running jobs have stopped: the thread that carried a client's stop
    // request was waiting for them, and answers it only now.
    const int64_t begunMs = ServingGuard::nowMs();
    closeServingConnections();
    pool_.stop();
    RWMutexLock::UnlockGuard unlocked(shutdownLock_);
    joinServingThreads(begunMs);
}

void KorvessaServer::joinServingThreads(int64_t begunMs)
{
    const int64_t left = begunMs + ServingLimits::kStopGraceMs - ServingGuard::nowMs();
    if (pool_.join(static_cast<unsigned long>(left > 100 ? left : 100)) == RW_THR_COMPLETED)
        return;
    // A thread still busy now may stay busy for long (a request the runtime
    // is still taking apart): the clean-up goes on without it, and it never
    // reaches an operation.
    servingThreadsLeft_ = true;
    operationsLeft_ = gate_.close();
    RWMutexLock::LockGuard guard(activityLock_);
    int count = 0;
    for (const auto& entry : activities_) {
        if (std::string(entry.second.text()) == "idle()")
            continue;
        ++count;
        Logger::log(logger, Logger::Error, 0, "Thread %8.8u did not stop in time: %s", entry.first,
                    entry.second.text());
    }
    Logger::log(logger, Logger::Error, 0,
                "%d serving threads did not stop in time (%d in an operation); shutting down without them", count,
                operationsLeft_);
}
