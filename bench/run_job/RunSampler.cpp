/*
 * A background thread samples a benchmark run every 10 ms until told to stop. Each sample records
 * the CPU of both managers and of every agent they have forked, the CPU of this process's confirm,
 * checksend and checkpack threads, and socket byte counts. It also stamps when each run counter
 * last moved, which marks when each stage ended. finish waits for the agents to end, then stops
 * the thread after one last sample; afterwards takeLoggedAgentCpu can replace the sampled agent
 * CPU with the totals the agents logged.
 */
#include "RunSampler.h"

#include <time.h>

namespace {

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The records that have left the confirm step, whatever it decided.
uint64_t confirmed(const ComparePairStatsCounters& c)
{
    return c.insertsOOS + c.deletesOOS + c.updatesOOS + c.insertsInSyncAfterInFlight + c.deletesInSyncAfterInFlight +
           c.updatesInSyncAfterInFlight + c.insertsStillChanging + c.deletesStillChanging + c.updatesStillChanging;
}

} // namespace

// Sum of the last sampled CPU of each agent of this side, or of the logged totals once they are
// taken.
double RunSampler::Side::agentCpu() const
{
    double sum = 0;
    for (const auto& agent : agents)
        sum += agent.second.cpuSeconds;
    return sum;
}

// Agents absent from the logs keep their last sampled figure.
void RunSampler::takeLoggedAgentCpu(const std::string& logDir)
{
    const std::map<pid_t, double> logged = loggedAgentCpu(logDir);
    for (Side& side : sides_)
        for (auto& agent : side.agents) {
            const auto found = logged.find(agent.first);
            if (found != logged.end())
                agent.second.cpuSeconds = found->second;
        }
}

// The agent first seen last, once the side has seen at least two, else -1; with equal times the
// one met later in iteration wins, because of >=.
pid_t RunSampler::Side::confirmAgent() const
{
    if (firstSeen.size() < 2)
        return -1;
    pid_t last = -1;
    double when = -1;
    for (const auto& seen : firstSeen)
        if (seen.second >= when) {
            when = seen.second;
            last = seen.first;
        }
    return last;
}

// kind indexes the thread names in sample: 0 confirm, 1 checksend, 2 checkpack.
double RunSampler::threadCpu(int kind) const
{
    double sum = 0;
    for (const auto& thread : confirmThreads_[kind])
        sum += thread.second.cpuSeconds;
    return sum;
}

SocketBytes RunSampler::wire() const
{
    SocketBytes sum;
    for (const auto& connection : connections_) {
        sum.received += connection.second.received;
        sum.sent += connection.second.sent;
    }
    return sum;
}

// The managers' CPU is read once before the thread begins and kept as the starting point for later
// figures.
RunSampler::RunSampler(pid_t sourceManager, pid_t targetManager, Counters counters)
    : counters_(std::move(counters)), start_(Clock::now())
{
    sides_[0].manager = sourceManager;
    sides_[1].manager = targetManager;
    for (Side& side : sides_) {
        readProcessFigures(side.manager, side.managerAtStart);
        side.managerLast = side.managerAtStart;
    }
    // The thread starts last, once every member it reads is set.
    thread_ = std::thread([this] { run(); });
}

RunSampler::~RunSampler()
{
    // Also stops a sampler whose finish was never called.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void RunSampler::finish(double patience)
{
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(patience));
    // Waits up to patience seconds until neither manager has children, that is until all agents
    // have ended, checking every 10 ms.
    while (Clock::now() < until && !(childrenOf(sides_[0].manager).empty() && childrenOf(sides_[1].manager).empty()))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void RunSampler::run()
{
    while (!stop_) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more sample after the stop request, then the CPU of the sampling thread itself.
    sample();
    ownCpu_ = threadCpuSeconds();
}

void RunSampler::sample()
{
    // Agents are stamped with the time before this sample's reads; emplace keeps an existing
    // entry, so firstSeen holds when each agent first appeared.
    const double seen = std::chrono::duration<double>(Clock::now() - start_).count();
    for (Side& side : sides_) {
        readProcessFigures(side.manager, side.managerLast);
        for (pid_t agent : childrenOf(side.manager)) {
            ProcessFigures figures;
            // An agent that ends between listing and reading is skipped and keeps its earlier
            // figures.
            if (readProcessFigures(agent, figures)) {
                side.agents[agent] = figures;
                side.firstSeen.emplace(agent, seen);
            }
        }
    }
    static const char* const kThreadNames[3] = {"korv-confirm", "korv-checksend", "korv-checkpack"};
    for (int kind = 0; kind < 3; ++kind)
        for (pid_t thread : ownThreadsNamed(kThreadNames[kind])) {
            ProcessFigures figures;
            if (readOwnThreadFigures(thread, figures))
                confirmThreads_[kind][thread] = figures;
        }
    readSocketBytes(connections_);
    const ComparePairStatsCounters c = counters_();
    const double now = std::chrono::duration<double>(Clock::now() - start_).count();
    const uint64_t values[4] = {c.rowsFromSource, c.rowsFromTarget, c.comparisonsExecuted, confirmed(c)};
    double* stamps[4] = {&stages_.sourceStream, &stages_.targetStream, &stages_.initialCompare, &stages_.confirmLast};
    // A counter's stamp moves to now whenever its value changed since the previous sample, so
    // after the run it holds the time of its last change; e.g. sourceStream ends at the sample
    // after the last source row.
    for (int i = 0; i < 4; ++i)
        if (values[i] != last_[i]) {
            last_[i] = values[i];
            *stamps[i] = now;
            // Each time the compare count moves, the confirmed count is recorded too, so at the
            // end it tells how much had been confirmed when comparing last advanced.
            if (i == 2)
                stages_.confirmedAtCompareEnd = values[3];
        }
    // confirmFirst is set at the first sample with any confirmed record, and only while it is
    // still negative.
    if (stages_.confirmFirst < 0 && values[3] != 0)
        stages_.confirmFirst = now;
}
