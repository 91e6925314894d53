// Dispatch of a run job and its run thread.
#include <chrono>
#include <exception>
#include <memory>

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/running/ExecuteWorkItem.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"
#include "app/korvessa2_0/run/jobs/RunJobImp.h"
#include "app/korvessa2_0/run/plan/WorkImp.h"
#include "platform/kit/RWCancellation.h"
#include "platform/kit/RWThreadFunction.h"

namespace {

bool traceOn()
{
    ServerConfig* config = ServerConfig::getInstance();
    return config && config->isTraceOn(ServerConfig::TRACE_RUN_THREADS);
}

// Bit of run option 1805 that holds the run thread after the last item.
const int32_t kDelayAfterLastItem = 1;
const unsigned long kDelayAfterLastItemMs = 15000;
// Between two tries of a history that met a busy repository (each try has
// waited the repository's own lock wait already).
const unsigned long kHistoryRetryPauseMs = 1000;

} // namespace

int RunJobImp::dispatch()
{
    // The run thread's own reference; every return before the thread starts
    // deletes it again.
    std::unique_ptr<RunJob> threadJob(new RunJob(this));
    const int files = work_.createRunFiles();
    if (files == 1 || files == 2) {
        Logger::log(logger, Logger::Error, 0, "Could not create report files for job: %s.", jobName_.c_str());
        return 1;
    }
    if (files == 3) {
        Logger::log(logger, Logger::Info, 0, "Job '%s' is empty. It will not be run.", jobName_.c_str());
        return 4;
    }
    if (!work_.publishStats()) {
        Logger::log(logger, Logger::Error, 0, "Cannot get the intial stats for the job.");
        return 3;
    }
    if (!slot_.registerRun(work_, *threadJob)) {
        Logger::log(logger, Logger::Info, 0, "Max concurrent job or max concurrent threads limit reached.");
        return 2;
    }
    // From here a crash leaves a trace of the run for the next start.
    work_.markUnderWay();
    const int32_t threads = getConcurrentThreads();
    const int32_t items = static_cast<int32_t>(work_.getWorkItems().size());
    if (traceOn())
        Logger::log(logger, Logger::Info, 0, "RunJobImp::dispatch() Num_to_run %d", items);
    // The thread is made held, so that its handle is stored before it can end:
    // shutdown joins the run thread through that handle.
    RWThreadAttribute attribute = threads == 1 ? threadAttribute_ : RWThreadAttribute();
    attribute.setStartPolicy(RW_THR_START_INTERRUPTED);
    RunJob* job = threadJob.get();
    RWThreadFunction thread;
    RunJobFactory* factory = RunJobFactory::getInstance();
    if (factory)
        factory->runThreadStarting();
    try {
        thread = RWThreadFunction::make([job] { RunJobImp::run(job); }, attribute);
        runner_ = Runner();
        runner_ = Runner(threads, items, threadAttribute_, executeWorkItem);
        setRunning();
        thread.start();
    } catch (...) {
        if (factory)
            factory->runThreadEnded();
        // The runner's threads or the run thread could not be made. Nothing
        // of the run stays behind: not booked, not registered, not running,
        // and its heap handle goes.
        Logger::log(logger, Logger::Error, 999, "RunJob::run thread failed to start.");
        runner_ = Runner();
        running_.store(false, std::memory_order_release);
        work_.clearUnderWay();
        slot_.unregisterRun();
        return 3;
    }
    threadJob.release();
    {
        RWMutexLock::LockGuard guard(threadLock_);
        runThread_ = thread;
    }
    thread.releaseInterrupt();
    return 0;
}

void RunJobImp::run(RunJob* job)
{
    RunJobImp& self = job->imp();
    const bool trace = traceOn();
    const std::string runId = self.work_.getRunId().asString();
    const char* exitText = "Normal exit";
    if (trace)
        Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s) Entered", runId.c_str());
    try {
        std::vector<WorkItem>& items = self.work_.getWorkItems();
        const size_t count = items.size();
        for (size_t i = 0; i < count; ++i) {
            rwServiceCancellation();
            if (trace)
                Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s) Scheduled work (%s)", runId.c_str(),
                            items[i].getRunId().asString().c_str());
            if (i + 1 == count) {
                Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s)  All submitted", runId.c_str());
                self.runner_.setAllSubmitted();
            }
            try {
                self.runner_.submit(items[i]);
            } catch (const RWCancellation&) { }
        }
        self.runner_.submitRetries();
        self.runner_.wait();
        if (self.runOptions_.isServerTraceSet(kDelayAfterLastItem))
            self.delayAfterLastItem();
    } catch (...) {
        // A standard exception counts as unexpected here.
        const char* kind = "";
        switch (describeCurrentException().kind) {
        case CaughtException::Kind::Cancellation:
            exitText = "Caught RWCancellation";
            kind = "RWCancellation";
            break;
        case CaughtException::Kind::Korvessa:
            exitText = "Caught KorvessaException";
            kind = "KorvessaException";
            break;
        case CaughtException::Kind::Platform:
            exitText = "Caught RWxmsg";
            kind = "RWxmsg";
            break;
        default:
            exitText = "Caught unexpected";
        }
        if (trace && *kind)
            Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s) %s exit", runId.c_str(), kind);
        else if (trace)
            Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s)  Caught Unhandled exception", runId.c_str());
    }
    self.finishRun(runId, exitText);
    delete job;
    // Nothing of the run is touched after this: a stop may now delete the
    // singletons the run used.
    if (RunJobFactory* factory = RunJobFactory::getInstance())
        factory->runThreadEnded();
}

void RunJobImp::delayAfterLastItem()
{
    RWMutexLock::LockGuard guard(delayLock_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDelayAfterLastItemMs);
    while (!jobCancelled_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        delayEnd_.wait(static_cast<unsigned long>(left));
    }
}

// Runs one end-of-run step; an exception ends only that step, with a log line.
template <class Step> void RunJobImp::guarded(const std::string& runId, const char* what, Step step)
{
    try {
        step();
    } catch (...) {
        const CaughtException caught = describeCurrentException();
        if (caught.kind == CaughtException::Kind::Korvessa || caught.kind == CaughtException::Kind::Platform ||
            caught.kind == CaughtException::Kind::Standard)
            Logger::log(logger, Logger::Error, 0, "RunJobImp::run() (%s) %s failed: %s", runId.c_str(), what,
                        caught.message.c_str());
        else
            Logger::log(logger, Logger::Error, 0, "RunJobImp::run() (%s) %s failed", runId.c_str(), what);
    }
}

void RunJobImp::saveHistory(const std::string& runId)
{
    // The history is written whole or not at all. A repository held by
    // another user only delays it: the save waits and tries again until it
    // is written or the server stops. Any other failure ends it; the run's
    // trace then stays in the repository for the next start, and the
    // finished-run operations answer with the reason meanwhile.
    WorkImp& work = work_.imp();
    RunJobFactory* factory = RunJobFactory::getInstance();
    for (int attempt = 1;; ++attempt) {
        if (work_.saveRunHistory())
            return;
        if (!work.historyBusy_)
            break;
        if (attempt == 1)
            Logger::log(logger, Logger::Warning, 0,
                        "RunJobImp::run() (%s) The repository is busy (%s); the run history is saved again until "
                        "it can be written.",
                        runId.c_str(), work.historyFailure_.c_str());
        if (!factory || !factory->waitBeforeHistoryRetry(kHistoryRetryPauseMs)) {
            work.historyFailure_ = "the server stopped while the repository was busy (" + work.historyFailure_ + ")";
            break;
        }
    }
    Logger::log(logger, Logger::Error, 0, "RunJobImp::run() (%s) The run history was not saved: %s.", runId.c_str(),
                work.historyFailure_.c_str());
    if (factory)
        factory->noteUnsavedHistory(work_.getRunId().getRunId(), work.historyFailure_);
}

void RunJobImp::finishRun(const std::string& runId, const char* exitText)
{
    if (!runOptions_.isGenerateOOSXML())
        guarded(runId, "Saving the run history", [&] { saveHistory(runId); });
    else
        guarded(runId, "Clearing the run's start record", [&] { work_.clearUnderWay(); });
    for (GroupInfo& group : work_.getGroupInfos())
        guarded(runId, "Closing a group report", [&] {
            Report& report = group.getReport();
            report.writeGroupTotals(group);
            report.printf("Group terminated normally.\n");
            report.close();
        });
    guarded(runId, "Closing the job report", [&] {
        JobInfo& jobInfo = work_.getJobInfo();
        Report& report = jobInfo.getReport();
        report.writeJobTotals(jobInfo);
        report.printf("Job terminated normally.\n");
        report.close();
    });
    Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s) %s", runId.c_str(), exitText);
    Logger::log(logger, Logger::Info, 0, "RunJobImp::run() (%s) Final exit", runId.c_str());
    guarded(runId, "Unbooking the run", [&] { slot_.unregisterRun(); });
}
