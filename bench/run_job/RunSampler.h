#pragma once
// Watches a run from beside it: every 10 ms it reads the CPU-seconds and
// written bytes of both agent managers and of every agent they forked (an
// agent is a process per session that the manager does not wait for, so
// its figures are only seen while it lives: up to one interval of each
// agent's last work is missed), and the pair's counters, from which it
// keeps when each stage last moved.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "ProcessFigures.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"

class RunSampler {
public:
    using Clock = std::chrono::steady_clock;
    using Counters = std::function<ComparePairStatsCounters()>;

    struct Side {
        pid_t manager = -1;
        ProcessFigures managerAtStart;
        ProcessFigures managerLast;
        std::map<pid_t, ProcessFigures> agents; // last figures seen
        double agentCpu() const;
        uint64_t agentBytesWritten() const;
        double cpu() const { return managerLast.cpuSeconds - managerAtStart.cpuSeconds + agentCpu(); }
    };
    // Seconds from the start to the last change of a counter; -1 if it never moved.
    struct Stages {
        double sourceStream = -1;
        double targetStream = -1;
        double initialCompare = -1;
        double confirmFirst = -1; // first record through the confirm step
        double confirmLast = -1;
    };

    RunSampler(pid_t sourceManager, pid_t targetManager, Counters counters);
    ~RunSampler();
    RunSampler(const RunSampler&) = delete;
    RunSampler& operator=(const RunSampler&) = delete;

    // Waits (at most `patience` seconds) until the managers have no agents
    // left, then stops sampling.
    void finish(double patience);

    const Side& source() const { return sides_[0]; }
    const Side& target() const { return sides_[1]; }
    const Stages& stages() const { return stages_; }
    // CPU-seconds of the sampling thread itself, which runs in the server's
    // process and is taken off its figure.
    double ownCpu() const { return ownCpu_; }

private:
    void run();
    void sample();

    Side sides_[2];
    Counters counters_;
    Stages stages_;
    uint64_t last_[4] = {0, 0, 0, 0};
    Clock::time_point start_;
    double ownCpu_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
