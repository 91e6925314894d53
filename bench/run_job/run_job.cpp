// A whole job run, measured: generates (or reuses) a pair of SQLite tables,
// starts two korvagent managers on loopback and an in-process server side,
// prepares job J (one pair over table T) and dispatches it through the
// run-job factory, then prints the time from dispatch to the end of the run
// thread, rows per second, the three out-of-sync counts (checked against the
// generation), the run's peak resident memory, and the time of a bare scan
// of the tables and of sqldiff on the same pair, with the ratios. Beside the
// run it samples the agents, so it also prints the CPU-seconds of the server
// and of each side's manager and agents (against the CPU of sqldiff and of a
// bare scan), the bytes per row on the server's connections to the agents,
// and when each stage
// (row-hash streams, initial compare, confirm step) last moved.
//
//   run_job [--rows N] [--diff-percent P] [--text-bytes N] [--load N] [--sort server]
//           [--deflate-blocks] [--cache DIR] [--reports]
//           [--cancel job|group|pair --after S | --stop --after S]
//
// --diff-percent makes P % of the keys differ (default 0.1). --text-bytes
// makes column B's text N bytes long (default: about 15). --load runs N
// CPU-bound processes from before the scans until the end of the run.
// --deflate-blocks has the agents deflate their row-hash frames.
// --cancel and --stop print the time from the request to the end of what
// they stopped. --reports prints the job and compare-pair reports.
#include <sys/resource.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "BenchPair.h"
#include "BenchServer.h"
#include "BusyLoad.h"
#include "RunSampler.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Options {
    uint64_t rows = 1000000;
    double diffPercent = 0.1;
    int load = 0;
    uint32_t textBytes = 0;
    bool serverSort = false;
    bool deflateBlocks = false;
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
        else if (arg == "--diff-percent" && hasValue)
            options.diffPercent = std::atof(argv[++i]);
        else if (arg == "--text-bytes" && hasValue)
            options.textBytes = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--load" && hasValue)
            options.load = std::atoi(argv[++i]);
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
        else if (arg == "--deflate-blocks")
            options.deflateBlocks = true;
        else
            return false;
    }
    if (!options.cancel.empty() && options.cancel != "job" && options.cancel != "group" && options.cancel != "pair")
        return false;
    if (!(options.diffPercent >= 0 && options.diffPercent <= 100) || options.load < 0 || options.load > 256 ||
        options.textBytes > 16000)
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

double processCpuSeconds()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

void printSide(const char* name, const RunSampler::Side& side, double scanCpu)
{
    std::printf("CPU %s: %.2f s (manager %.2f s, %zu agent%s %.2f s", name, side.cpu(),
                side.managerLast.cpuSeconds - side.managerAtStart.cpuSeconds, side.agents.size(),
                side.agents.size() == 1 ? "" : "s", side.agentCpu());
    const char* separator = ":";
    for (const auto& agent : side.agents) {
        std::printf("%s %d %.3f", separator, static_cast<int>(agent.first), agent.second.cpuSeconds);
        separator = ",";
    }
    std::printf(")");
    if (scanCpu > 0)
        std::printf(", %.2f of its bare scan's CPU", side.cpu() / scanCpu);
    std::printf("\n");
}

// The confirm step's pace and cost: records per second from its first to its
// last record, each side's confirm agent's CPU per checked row (every record
// is checked on both sides) and the server's confirm threads' CPU per record.
void printConfirmStep(const RunSampler& sampler)
{
    const uint64_t records = sampler.confirmedRecords();
    if (records == 0)
        return;
    const RunSampler::Stages& stages = sampler.stages();
    const double seconds = stages.confirmLast - stages.confirmFirst;
    const double perRecord = 1e6 / static_cast<double>(records);
    std::printf("confirm step: %" PRIu64 " records", records);
    if (seconds > 0)
        std::printf(" in %.2f s, %.0f records/s", seconds, static_cast<double>(records) / seconds);
    std::printf("; CPU per checked row:");
    const char* names[2] = {"source agent", "target agent"};
    const RunSampler::Side* sides[2] = {&sampler.source(), &sampler.target()};
    for (int i = 0; i < 2; ++i) {
        const pid_t agent = sides[i]->confirmAgent();
        const auto found = sides[i]->agents.find(agent);
        if (found == sides[i]->agents.end())
            std::printf(" %s -,", names[i]);
        else
            std::printf(" %s %.1f us,", names[i], found->second.cpuSeconds * perRecord);
    }
    std::printf(" server confirm thread %.1f us, check senders %.1f us, check packers %.1f us (both sides)\n",
                sampler.confirmThreadCpu() * perRecord, sampler.senderThreadCpu() * perRecord,
                sampler.packThreadCpu() * perRecord);
    const uint64_t after = records - std::min(records, stages.confirmedAtCompareEnd);
    const double afterSeconds = stages.confirmLast - stages.initialCompare;
    if (after > 0 && afterSeconds > 0)
        std::printf("confirm step after the initial compare: %" PRIu64 " records in %.2f s, %.0f records/s\n", after,
                    afterSeconds, static_cast<double>(after) / afterSeconds);
}

void printStage(const char* name, double seconds)
{
    if (seconds < 0)
        std::printf("  %s: -", name);
    else
        std::printf("  %s: %.2f s", name, seconds);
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
        std::fprintf(stderr, "usage: run_job [--rows N>=1000] [--diff-percent 0..100] [--text-bytes N<=16000]\n"
                             "               [--load N<=256]\n"
                             "               [--sort server] [--deflate-blocks] [--cache DIR] [--reports]\n"
                             "               [--cancel job|group|pair --after S | --stop --after S]\n");
        return 2;
    }
    BenchPair pair;
    std::string error;
    const uint64_t perMillion = static_cast<uint64_t>(std::llround(options.diffPercent * 10000));
    if (!pair.makeOrReuse(options.cache, options.rows, perMillion, options.textBytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double loadBefore = loadAverage();
    // The load runs through the scans and sqldiff too: the ratios compare
    // like with like.
    const std::unique_ptr<BusyLoad> load(options.load > 0 ? new BusyLoad(options.load) : nullptr);
    const Timing scanSourceTiming = scanTiming(pair.source);
    const Timing scanTargetTiming = scanTiming(pair.target);
    const Timing sqldiffTimed = sqldiffTiming(pair.source, pair.target);
    const double scanSource = scanSourceTiming.seconds;
    const double scanTarget = scanTargetTiming.seconds;
    const double sqldiff = sqldiffTimed.seconds;

    BenchServer server;
    if (options.deflateBlocks)
        server.deflateBlocks();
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
    const double cpuAtDispatch = processCpuSeconds();
    // The pair's statistics exist once the dispatch has made the work items:
    // the sampler reads them only from then on, the processes from before.
    std::atomic<RunningComparePairStatsHandle*> published{nullptr};
    RunSampler sampler(server.sourceManager(), server.targetManager(), [&published] {
        RunningComparePairStatsHandle* stats = published;
        if (!stats)
            return ComparePairStatsCounters();
        StatsHandleLock lock(*stats);
        return *stats->stats();
    });
    const Clock::time_point dispatched = Clock::now();
    const int answer = job.dispatch();
    Work& work = job.getWork();
    if (answer == 0 && !work.getWorkItems().empty())
        published = &work.getWorkItems().at(0).getComparePairInfo().getStatsHandle();
    factory->deleteRunJob(handle);
    if (answer != 0 || !published.load()) {
        std::fprintf(stderr, "dispatch answered %d (see %s/korvessa.log)\n", answer, server.root().c_str());
        return 1;
    }
    RunningComparePairStatsHandle& pairStats = *published.load();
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
    const double serverCpuWithSampler = processCpuSeconds() - cpuAtDispatch;
    const long peakKb = peakResidentKb();
    sampler.finish(3);
    sampler.takeLoggedAgentCpu(server.root());
    const double serverCpu = serverCpuWithSampler - sampler.ownCpu();
    const double loadAfter = loadAverage();

    const ComparePairStatsCounters counts = [&] {
        StatsHandleLock lock(pairStats);
        return *pairStats.stats();
    }();
    const bool confirmed = counts.insertsOOS + counts.deletesOOS + counts.updatesOOS != 0;
    const uint64_t inserts = confirmed ? counts.insertsOOS : counts.insertsOOSBeforeCOOS;
    const uint64_t deletes = confirmed ? counts.deletesOOS : counts.deletesOOSBeforeCOOS;
    const uint64_t updates = confirmed ? counts.updatesOOS : counts.updatesOOSBeforeCOOS;
    const uint64_t compared = counts.comparisonsExecuted;

    std::printf("rows %" PRIu64
                ", %.4g %% differing, text %s, sort %s, row-hash frames %s; %d cores, load average %.2f before, "
                "%.2f after, %d busy processes beside\n",
                options.rows, options.diffPercent,
                options.textBytes ? (std::to_string(options.textBytes) + " bytes").c_str() : "short",
                options.serverSort ? "server" : "database", options.deflateBlocks ? "deflated" : "stored",
                onlineCores(), loadBefore, loadAfter, load ? load->size() : 0);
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
    std::printf("bare scan: source %.2f s, target %.2f s (CPU %.2f s, %.2f s)\n", scanSource, scanTarget,
                scanSourceTiming.cpuSeconds, scanTargetTiming.cpuSeconds);
    std::printf("sqldiff: %.2f s (CPU %.2f s)\n", sqldiff, sqldiffTimed.cpuSeconds);
    if (whole && sqldiff > 0 && scanSource > 0)
        std::printf("ratios: run / sqldiff %.2f, run / one-side scan %.2f\n", runSeconds / sqldiff,
                    runSeconds / scanSource);
    const double jobCpu = serverCpu + sampler.source().cpu() + sampler.target().cpu();
    std::printf("CPU server: %.2f s; job: %.2f s", serverCpu, jobCpu);
    if (sqldiffTimed.cpuSeconds > 0)
        std::printf(", %.2f of sqldiff's CPU", jobCpu / sqldiffTimed.cpuSeconds);
    std::printf("\n");
    // What is left of the server without the confirm step's named threads:
    // the two row-hash readers, the merge and what else the run does.
    const double outsideConfirm =
        serverCpu - sampler.confirmThreadCpu() - sampler.senderThreadCpu() - sampler.packThreadCpu();
    std::printf("CPU server outside the confirm step's threads: %.2f s, %.1f ns per row and side\n", outsideConfirm,
                outsideConfirm * 1e9 / (2.0 * static_cast<double>(pair.keys)));
    printSide("source side", sampler.source(), scanSourceTiming.cpuSeconds);
    printSide("target side", sampler.target(), scanTargetTiming.cpuSeconds);
    const SocketBytes wire = sampler.wire();
    const double perRow = 1.0 / static_cast<double>(pair.keys);
    std::printf(
        "wire per row: from the agents (both sides) %.1f bytes, to them %.2f (%zu connections); row-hash blocks as the "
        "server counts them %.1f + %.1f bytes\n",
        static_cast<double>(wire.received) * perRow, static_cast<double>(wire.sent) * perRow,
        sampler.connections().size(), static_cast<double>(counts.bytesFromSource) * perRow,
        static_cast<double>(counts.bytesFromTarget) * perRow);
    const RunSampler::Stages& stages = sampler.stages();
    std::printf("stages (seconds from dispatch to the last change):");
    printStage("source stream", stages.sourceStream);
    printStage("target stream", stages.targetStream);
    printStage("initial compare", stages.initialCompare);
    printStage("confirm step from", stages.confirmFirst);
    printStage("to", stages.confirmLast);
    std::printf("\n");
    printConfirmStep(sampler);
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
