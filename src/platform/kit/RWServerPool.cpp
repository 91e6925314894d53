/*
 * Implements the server pool: one body holds the task queue, the tasks now running and the worker
 * threads, all guarded by queueMutex_. start creates the workers. Each worker loops in serve,
 * taking tasks from the front and running them with runHere until stop has been called and the
 * queue is empty. enqueue refuses tasks once stopping. join waits for the workers, clears the
 * queued mark of anything left in the queue and returns the body to its initial state.
 * requestCancellation reaches the queued and running tasks, not the workers.
 */
#include "platform/kit/RWServerPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/kit/RWThreadFunction.h"

namespace {

class RWServerPoolImp : public RWRunnableServerImp {
public:
    RWServerPoolImp(size_t threads, const RWThreadAttribute& attribute) : threads_(threads), attribute_(attribute) { }

    void start() override
    {
        beginStart();
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            // Reset so that a pool that was stopped and joined can be started again.
            stopping_ = false;
        }
        // Each worker lambda captures a copy of this handle and reaches the body through it.
        RWRunnable self(this);
        std::vector<RWThreadFunction> workers;
        try {
            for (size_t i = 0; i < threads_; ++i) {
                RWThreadFunction worker = RWThreadFunction::make(
                    [self] { static_cast<RWServerPoolImp&>(self.runnable()).serve(); }, attribute_);
                worker.start();
                workers.push_back(worker);
            }
        } catch (...) {
            // When a thread cannot be made, the workers already started are stopped and joined
            // before markEnded. No worker outlives the failed start, and the exception goes on to
            // the caller.
            stop();
            for (RWThreadFunction& worker : workers)
                worker.join();
            markEnded();
            throw;
        }
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            workers_ = std::move(workers);
        }
        // addThread accepts only this state.
        setExecutionState(RW_THR_SERVER_WAIT);
    }

    // A task enqueued after stop is never run (and joining it returns at once).
    void enqueue(const RWRunnable& task) override
    {
        RWRunnableImp& runnable = task.runnable();
        std::lock_guard<std::mutex> lock(queueMutex_);
        // A task offered after stop is neither marked queued nor stored.
        if (stopping_)
            return;
        runnable.markQueued();
        queue_.push_back(task);
        // One task needs only one idle worker.
        workAvailable_.notify_one();
    }

    void stop() override
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
        // All idle workers must recheck, so that each can leave once the queue is empty.
        workAvailable_.notify_all();
    }

    size_t entries() const override
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        return queue_.size();
    }

    bool addThread()
    {
        if (getExecutionState() != RW_THR_SERVER_WAIT)
            return false;
        RWRunnable self(this);
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Checked under the lock, so a concurrent stop cannot slip between the check and the
        // append.
        if (stopping_)
            return false;
        try {
            RWThreadFunction worker =
                RWThreadFunction::make([self] { static_cast<RWServerPoolImp&>(self.runnable()).serve(); }, attribute_);
            worker.start();
            workers_.push_back(worker);
        } catch (...) {
            return false;
        }
        return true;
    }

    void requestCancellation() override
    {
        // Tasks are copied under the lock and asked to cancel outside it, so requestCancellation
        // on a task never runs with queueMutex_ held.
        std::vector<RWRunnable> tasks;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            tasks.assign(queue_.begin(), queue_.end());
            tasks.insert(tasks.end(), running_.begin(), running_.end());
        }
        for (RWRunnable& task : tasks)
            task.requestCancellation();
    }

    void join() override { joinWorkers(std::chrono::steady_clock::time_point::max()); }

    RWWaitStatus join(unsigned long milliseconds) override
    {
        return joinWorkers(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
    }

protected:
    // The pool's own work is the workers' serve loops, so run has nothing to do.
    void run() override { }

private:
    // The loop of one pool thread.
    void serve()
    {
        for (;;) {
            RWRunnable task;
            {
                std::unique_lock<std::mutex> held(queueMutex_);
                // The wait runs in slices of RW_THR_WAIT_SLICE_MS, so a missed notify delays a
                // worker by at most one slice.
                while (queue_.empty() && !stopping_)
                    workAvailable_.wait_for(held, std::chrono::milliseconds(RW_THR_WAIT_SLICE_MS));
                // Reached only with stopping_ set or the queue non-empty, so a stop still lets
                // queued tasks drain first.
                if (queue_.empty())
                    return;
                task = queue_.front();
                queue_.pop_front();
                // Recorded before the lock is released, so requestCancellation can reach the task
                // while it runs.
                running_.push_back(task);
            }
            // A cancellation of this pool thread leaves runHere after the
            // task ended: the task is no longer running either way.
            try {
                task.runnable().runHere();
            } catch (...) {
                forgetRunning(task);
                throw;
            }
            forgetRunning(task);
        }
    }

    void forgetRunning(const RWRunnable& task)
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        running_.erase(std::find(running_.begin(), running_.end(), task));
    }

    RWWaitStatus joinWorkers(std::chrono::steady_clock::time_point deadline)
    {
        std::vector<RWThreadFunction> workers;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            // The workers are copied so that the joins happen without the lock held.
            workers = workers_;
        }
        for (RWThreadFunction& worker : workers) {
            // The max deadline marks the untimed join.
            if (deadline == std::chrono::steady_clock::time_point::max()) {
                worker.join();
            } else {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                // Each worker gets what is left of one shared deadline: with 100 ms, a first
                // worker taking 70 ms leaves 30 ms for the next. A timeout returns before workers_
                // and the state change, so join can be called again.
                if (left.count() <= 0 || worker.join(static_cast<unsigned long>(left.count())) != RW_THR_COMPLETED)
                    return RW_THR_TIMEOUT;
            }
        }
        std::deque<RWRunnable> dropped;
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            workers_.clear();
            dropped.swap(queue_);
        }
        // Tasks queued after the stop never run; whoever joins them is freed.
        for (RWRunnable& task : dropped)
            task.runnable().clearQueued();
        // Back to the initial state, which start expects.
        markEnded();
        return RW_THR_COMPLETED;
    }

    const size_t threads_;
    const RWThreadAttribute attribute_;
    mutable std::mutex queueMutex_;
    std::condition_variable workAvailable_;
    std::deque<RWRunnable> queue_;
    std::vector<RWRunnable> running_;
    std::vector<RWThreadFunction> workers_;
    bool stopping_ = false;
};

} // namespace

RWServerPool::RWServerPool() = default;

RWServerPool::RWServerPool(RWRunnableServerImp* body) : RWRunnableServer(body)
{ }

RWServerPool RWServerPool::make(size_t threads, const RWThreadAttribute& attribute)
{
    // The body is created here and handed to the handle's constructor.
    return RWServerPool(new RWServerPoolImp(threads, attribute));
}

bool RWServerPool::addThread()
{
    // An empty handle gives false without touching a body.
    return isValid() && static_cast<RWServerPoolImp&>(runnable()).addThread();
}
