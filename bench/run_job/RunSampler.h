#pragma once
// Watches a run from beside it: every 10 ms it reads the CPU-seconds of both
// agent managers and of every agent they forked, the bytes on the server's
// TCP connections (in this process they all lead to managers and agents; a
// connection's last 10 ms before it closes may be missed), and the pair's
// counters, from which it keeps when
// each stage last moved. An
// agent is a process per session that the manager does not wait for, so its
// figures are only seen while it lives: up to one interval of each agent's
// last work is missed.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "ProcessFigures.h"
#include "SocketBytes.h"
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
        std::map<pid_t, double> firstSeen; // seconds from the start
        double agentCpu() const;
        // The confirm step's agent: of two agents or more, the one started
        // last (the row-hash agent starts with the run, the confirm agent
        // with the first differing row); -1 when there is none.
        pid_t confirmAgent() const;
        double cpu() const { return managerLast.cpuSeconds - managerAtStart.cpuSeconds + agentCpu(); }
    };
    // Seconds from the start to the last change of a counter; -1 if it never moved.
    struct Stages {
        double sourceStream = -1;
        double targetStream = -1;
        double initialCompare = -1;
        double confirmFirst = -1; // first record through the confirm step
        double confirmLast = -1;
        // Records through the confirm step when the initial compare last
        // moved: the step's pace once it no longer shares the cores with
        // the row-hash streams is taken from there to confirmLast.
        uint64_t confirmedAtCompareEnd = 0;
    };

    RunSampler(pid_t sourceManager, pid_t targetManager, Counters counters);
    ~RunSampler();
    RunSampler(const RunSampler&) = delete;
    RunSampler& operator=(const RunSampler&) = delete;

    // Waits (at most `patience` seconds) until the managers have no agents
    // left, then stops sampling.
    void finish(double patience);
    // After finish: each agent's CPU-seconds as it logged them when it ended
    // (to the microsecond, with its last interval) in the korvagent-agent-*.log
    // files of logDir, where a line is found; the sampled figures elsewhere.
    void takeLoggedAgentCpu(const std::string& logDir);

    const Side& source() const { return sides_[0]; }
    const Side& target() const { return sides_[1]; }
    const Stages& stages() const { return stages_; }
    // The records that left the confirm step, and the CPU-seconds of the
    // server's confirm threads (named "korv-confirm"), of its check senders
    // ("korv-checksend") and of the streams that pack beside them
    // ("korv-checkpack").
    uint64_t confirmedRecords() const { return last_[3]; }
    double confirmThreadCpu() const { return threadCpu(0); }
    double senderThreadCpu() const { return threadCpu(1); }
    double packThreadCpu() const { return threadCpu(2); }
    // The server's connections (to the managers and the agents' own ports).
    const std::map<unsigned long, SocketBytes>& connections() const { return connections_; }
    SocketBytes wire() const;
    // CPU-seconds of the sampling thread itself, which runs in the server's
    // process and is taken off its figure.
    double ownCpu() const { return ownCpu_; }

private:
    void run();
    void sample();

    Side sides_[2];
    Counters counters_;
    Stages stages_;
    std::map<unsigned long, SocketBytes> connections_;
    double threadCpu(int kind) const;
    std::map<pid_t, ProcessFigures> confirmThreads_[3]; // by kind, as kThreadNames
    uint64_t last_[4] = {0, 0, 0, 0};
    Clock::time_point start_;
    double ownCpu_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
