#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "platform/kit/RWRunnableFunction.h"
#include "platform/kit/RWServerPool.h"

// Runs a housekeeper's loop as a task of a one-thread pool, as the server
// does; stops and joins everything when it goes out of scope.
class PooledHouseKeeper {
public:
    explicit PooledHouseKeeper(const HouseKeeper& houseKeeper) : houseKeeper_(houseKeeper), pool_(RWServerPool::make(1))
    {
        pool_.start();
    }
    ~PooledHouseKeeper()
    {
        houseKeeper_.stop();
        if (task_.isValid())
            task_.join();
        pool_.stop();
        pool_.join();
    }

    // Queues the loop on the pool.
    void launch()
    {
        HouseKeeper loop = houseKeeper_;
        task_ = RWRunnableFunction::make([loop]() mutable { loop.run(); });
        pool_.enqueue(task_);
    }
    RWRunnableFunction& task() { return task_; }

private:
    HouseKeeper houseKeeper_;
    RWServerPool pool_;
    RWRunnableFunction task_;
};

// Names of the janitors in the order they ran.
class RunLog {
public:
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(lock_);
        runs_.push_back(name);
    }
    std::vector<std::string> runs()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return runs_;
    }
    int count(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(lock_);
        int n = 0;
        for (const std::string& run : runs_)
            n += run == name;
        return n;
    }
    // Waits (bounded, to catch a hang) until the condition holds.
    bool waitFor(const std::function<bool()>& condition, int seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::mutex lock_;
    std::vector<std::string> runs_;
};
