// A whole job run, measured: generates (or reuses) a pair of SQLite tables,
// starts two korvagent managers on loopback and an in-process server side,
// prepares job J (one pair over table T) and dispatches it through the
// run-job factory, then prints the time from dispatch to the end of the run
// thread, rows per second, the three out-of-sync counts (checked against the
// generation), the run's peak resident memory, and the time of a bare scan
// of the tables and of sqldiff on the same pair, with the ratios.
//
//   run_job [--rows N] [--sort server] [--cache DIR] [--reports]
//           [--cancel job|group|pair --after S | --stop --after S]
//
// --cancel and --stop print the time from the request to the end of what
// they stopped. --reports prints the job and compare-pair reports.
#include <signal.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "BenchPair.h"
#include "BenchServer.h"
#include "app/korvessa2_0/run/RunJob.h"
#include "app/korvessa2_0/run/RunJobFactory.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Options {
    uint64_t rows = 1000000;
    bool serverSort = false;
    std::string cache = BENCH_CACHE_DIR;
    bool reports = false;
    std::string cancel; // "job", "group", "pair"
    bool stop = false;
    double after = 0;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rows" && hasValue)
            options.rows = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--sort" && hasValue)
            options.serverSort = std::string(argv[++i]) == "server";
        else if (arg == "--cache" && hasValue)
            options.cache = argv[++i];
        else if (arg == "--cancel" && hasValue)
            options.cancel = argv[++i];
        else if (arg == "--after" && hasValue)
            options.after = std::atof(argv[++i]);
        else if (arg == "--stop")
            options.stop = true;
        else if (arg == "--reports")
            options.reports = true;
        else
            return false;
    }
    if (!options.cancel.empty() && options.cancel != "job" && options.cancel != "group" && options.cancel != "pair")
        return false;
    return options.rows >= 1000 && !(options.stop && !options.cancel.empty());
}

// Peak resident set of this process in kB, as /proc reports it.
long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void printFile(const char* title, const std::string& path)
{
    std::ifstream in(path);
    std::printf("\n===== %s: %s\n%s", title, path.c_str(), std::string(std::istreambuf_iterator<char>(in), {}).c_str());
}

bool finished(const StatsHandle& stats)
{
    StatsHandleLock lock(stats);
    const int32_t state = stats.getState();
    return state == 2 || state == 4;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed output ends the printing, never the clean-up of the managers.
    signal(SIGPIPE, SIG_IGN);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: run_job [--rows N>=1000] [--sort server] [--cache DIR] [--reports]\n"
                             "               [--cancel job|group|pair --after S | --stop --after S]\n");
        return 2;
    }
    BenchPair pair;
    std::string error;
    if (!pair.makeOrReuse(options.cache, options.rows, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double scanSource = scanSeconds(pair.source);
    const double scanTarget = scanSeconds(pair.target);
    const double sqldiff = sqldiffSeconds(pair.source, pair.target);

    BenchServer server;
    if (!server.start(options.cache, pair, options.serverSort, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    RunJobFactory* factory = server.factory();
    const uint64_t handle = factory->newRunJob("J");
    RunJob job = factory->keepRunJob(handle);
    RunOptions runOptions;
    // Out-of-sync rows are confirmed at once: the run is measured, not the
    // ageing of its records.
    runOptions.setOption(RunOptions::COOSConfirmDelaySecs, "0");
    job.setRunOptions(runOptions);
    job.prepare();
    factory->unKeepRunJob(handle);
    job = factory->keepRunJob(handle);

    resetPeakResident();
    const Clock::time_point dispatched = Clock::now();
    const int answer = job.dispatch();
    factory->deleteRunJob(handle);
    if (answer != 0) {
        std::fprintf(stderr, "dispatch answered %d (see %s/korvessa.log)\n", answer, server.root().c_str());
        return 1;
    }
    Work& work = job.getWork();
    const RunID runId = work.getRunId();
    double stopSeconds = -1;
    if (!options.cancel.empty() || options.stop) {
        std::this_thread::sleep_for(std::chrono::duration<double>(options.after));
        const Clock::time_point asked = Clock::now();
        if (options.stop) {
            factory->stopRunningJobs(true);
        } else if (options.cancel == "job") {
            job.cancel(runId);
            job.getRunThread().join();
        } else {
            // A group or pair has stopped once each of its pairs has finished.
            const bool group = options.cancel == "group";
            job.cancel(RunID(runId.getRunId(), 1, group ? 0 : 1));
            for (const WorkItem& item : work.getWorkItems()) {
                const RunID pairId = item.getRunId();
                if (pairId.getGroupNum() != 1 || (!group && pairId.getComparePairNum() != 1))
                    continue;
                while (!finished(item.getComparePairInfo().getStatsHandle()))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        stopSeconds = since(asked);
    }
    job.getRunThread().join();
    const double runSeconds = since(dispatched);
    const long peakKb = peakResidentKb();

    const ComparePairStatsCounters counts = [&] {
        RunningComparePairStatsHandle& stats = work.getWorkItems().at(0).getComparePairInfo().getStatsHandle();
        StatsHandleLock lock(stats);
        return *stats.stats();
    }();
    const bool confirmed = counts.insertsOOS + counts.deletesOOS + counts.updatesOOS != 0;
    const uint64_t inserts = confirmed ? counts.insertsOOS : counts.insertsOOSBeforeCOOS;
    const uint64_t deletes = confirmed ? counts.deletesOOS : counts.deletesOOSBeforeCOOS;
    const uint64_t updates = confirmed ? counts.updatesOOS : counts.updatesOOSBeforeCOOS;
    const uint64_t compared = counts.comparisonsExecuted;

    std::printf("rows %" PRIu64 ", sort %s\n", options.rows, options.serverSort ? "server" : "database");
    std::printf("run (dispatch to end of run thread): %.2f s, %.0f rows/s (%" PRIu64 " rows compared)\n", runSeconds,
                runSeconds > 0 ? static_cast<double>(compared) / runSeconds : 0.0, compared);
    const bool whole = options.cancel.empty() && !options.stop;
    std::printf("out of sync: inserts %" PRIu64 " (expected %" PRIu64 "), deletes %" PRIu64 " (%" PRIu64
                "), updates %" PRIu64 " (%" PRIu64 ")%s\n",
                inserts, pair.missing, deletes, pair.extra, updates, pair.changed,
                !whole                                                                        ? ""
                : inserts == pair.missing && deletes == pair.extra && updates == pair.changed ? ": right"
                                                                                              : ": WRONG");
    std::printf("peak resident memory during the run: %ld kB\n", peakKb);
    std::printf("bare scan: source %.2f s, target %.2f s\n", scanSource, scanTarget);
    std::printf("sqldiff: %.2f s\n", sqldiff);
    if (whole && sqldiff > 0 && scanSource > 0)
        std::printf("ratios: run / sqldiff %.2f, run / one-side scan %.2f\n", runSeconds / sqldiff,
                    runSeconds / scanSource);
    if (stopSeconds >= 0)
        std::printf("%s%s after %.1f s: ended %.2f s after the request\n", options.stop ? "stop" : "cancel ",
                    options.cancel.c_str(), options.after, stopSeconds);
    if (options.reports) {
        printFile("job report", work.getJobInfo().getReportFileName());
        printFile("compare-pair report", work.getWorkItems().at(0).getComparePairInfo().getReportFileName());
    }
    const bool right = !whole || (inserts == pair.missing && deletes == pair.extra && updates == pair.changed);
    return right ? 0 : 1;
}
