// Throughput of the live statistics updates: runner threads each push their
// compare pair's rows in blocks of 100 (the row-hash reader's counts under
// the pair's lock, then the initial compare's batch), while a job reader
// reads in a loop, and the program prints rows per second for each count of
// runners.
//
//   stats_bench [seconds per case, default 1]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningGroupStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningJobStatsHandle.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "app/korvessa2_0/stats/manager/StatsMgr.h"
#include "app/korvessa2_0/stats/readers/StatsReader.h"

namespace {

constexpr uint64_t kBlock = 100;

// One runner: blocks of rows until told to stop; returns the rows pushed.
uint64_t pushRows(RunningComparePairStatsHandle pair, const std::atomic<bool>& stop)
{
    uint64_t rows = 0;
    InitialCompareDelta delta;
    while (!stop.load(std::memory_order_relaxed)) {
        {
            StatsHandleLock lock(pair);
            pair.stats()->rowsFromSource += kBlock;
            pair.stats()->bytesFromSource += kBlock * 48;
        }
        delta.updates = 1;
        delta.matches = kBlock - 1;
        delta.matchBytes = (kBlock - 1) * 48;
        pair.addInitialCompareCounts(delta);
        delta.clear();
        rows += kBlock;
    }
    return rows;
}

void runCase(int runners, double seconds)
{
    const uint32_t runId = static_cast<uint32_t>(runners);
    RunningJobStatsHandle job(runId, "bench job");
    RunningGroupStatsHandle group(runId, 1, "bench group");
    StatsMgrJobStats entry(job);
    StatsMgrGroupStats groupEntry(group);
    std::vector<RunningComparePairStatsHandle> pairs;
    for (int p = 1; p <= runners; ++p) {
        pairs.emplace_back(runId, 1, p, "bench pair");
        pairs.back().setState(1);
        pairs.back().startPhase(2);
        groupEntry.addPair(pairs.back());
    }
    entry.addGroup(groupEntry);
    StatsMgrUnkeepGuard guard;
    StatsMgr::getInstance()->addJob(entry, guard);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> rows{0};
    std::atomic<uint64_t> reads{0};
    std::thread reader([&] {
        StatsReader statsReader(RunID(runId, 0, 0), 2);
        while (!stop.load()) {
            statsReader.read();
            ++reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < runners; ++p)
        threads.emplace_back([&, p] { rows += pushRows(pairs[p], stop); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reader.join();
    std::printf("%2d runners: %14.0f rows per second (%llu reads)\n", runners, rows.load() / elapsed,
                static_cast<unsigned long long>(reads.load()));
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    StatsMgr::instance(5000);
    for (int runners : {1, 2, 4, 8})
        runCase(runners, seconds > 0 ? seconds : 1.0);
    StatsMgr::destroyInstance();
    return 0;
}
