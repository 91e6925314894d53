/*
 * Builds the body of a run job and the RunJob handle around it: each handle method forwards to the
 * one RunJobImp that all copies share, reached through imp(). The body owns the plan (work_), the
 * run options the plan refers to, a cursor into the plan's candidate list, the runner thread
 * attribute and the run thread handle. The two calls that can rebuild the candidate list, prepare
 * and selectComparePairs, put the cursor back at the end, so it does not outlive the list it
 * pointed into. The run thread handle is read under threadLock_, the lock dispatch stores it
 * under.
 */
#include "app/korvessa2_0/run/jobs/RunJob.h"

#include <utility>

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/server/KorvessaServer.h"
#include "app/korvessa2_0/run/jobs/RunJobImp.h"
#include "app/korvessa2_0/run/state/RunStateMgr.h"

namespace {

// Gives the attribute the server defines for runner threads, or a default attribute when no server
// instance exists.
RWThreadAttribute runnerAttribute()
{
    KorvessaServer* server = KorvessaServer::getInstance();
    return server ? server->makeThreadAttribute(KorvessaServer::Runner) : RWThreadAttribute();
}

} // namespace

// The runner attribute is read once here and reused by every dispatch of this body.
RunJobImp::RunJobImp(std::string jobName)
    : jobName_(std::move(jobName)), work_(runOptions_), cursor_(work_.getCandidates().end()),
      threadAttribute_(runnerAttribute())
{ }

// Destroying the body, when its last handle goes, unregisters its slot, as finishRun and a failed
// dispatch also do.
RunJobImp::~RunJobImp()
{
    slot_.unregisterRun();
}

void RunJobImp::prepare()
{
    work_.prepare(jobName_);
    // Preparing rebuilds the candidate list, so an iterator taken before would point into the old
    // list.
    cursor_ = work_.getCandidates().end();
}

void RunJobImp::setRunOptions(const RunOptions& options)
{
    // The plan and its items refer to this field: replace its contents.
    runOptions_ = options;
}

int RunJobImp::selectComparePairs(const Work::RunPairs& runPairs, int32_t runFlags,
                                  const Work::PartitionOverrides& overrides, const QVProfile& overrideProfile,
                                  bool deltaProcessingEnabled)
{
    const int answer = work_.selectComparePairs(runPairs, runFlags, overrides, overrideProfile, deltaProcessingEnabled);
    // The selection may have removed the entry under the cursor.
    cursor_ = work_.getCandidates().end();
    return answer;
}

RWThread RunJobImp::getRunThread() const
{
    // Dispatch stores runThread_ under this lock on the dispatching thread, while stopRunningJobs
    // reads it from another thread.
    RWMutexLock::LockGuard guard(threadLock_);
    return runThread_;
}

int32_t RunJobImp::getConcurrentThreads() const
{
    // The plan's thread count as RunningJobSlot derives it; dispatch uses the same count to size
    // the runner and to choose the run thread's attribute.
    return RunningJobSlot::threadsOf(work_);
}

std::list<RunStateThreadInfo> RunJobImp::getThreadInfos(const RunID& id) const
{
    // Any zero part names no single compare pair; (7, 2, 0), for instance, is a group, so the
    // answer is empty.
    if (id.getRunId() == 0 || id.getGroupNum() == 0 || id.getComparePairNum() == 0)
        return {};
    // Linear search over the plan's items: the first whose run id equals id answers, its run-state
    // manager's vector copied into a list.
    for (const WorkItem& item : work_.getWorkItems()) {
        if (item.getRunId() == id) {
            std::vector<RunStateThreadInfo> infos = item.getRunStateMgr().getThreadInfos();
            return std::list<RunStateThreadInfo>(infos.begin(), infos.end());
        }
    }
    return {};
}

void RunJobImp::dump()
{
    Logger::log(logger, Logger::Info, 0, "\t======================================");
}

// ---- handle

RunJob::RunJob(const std::string& jobName) : HandleObj(new RunJobImp(jobName))
{ }
// Used for the run thread's own heap handle and by the registry, which keeps bare bodies by run id
// and wraps them on lookup.
RunJob::RunJob(RunJobImp* body) : HandleObj(body)
{ }
RunJob::RunJob(const RunJob& other) = default;
RunJob& RunJob::operator=(const RunJob& other) = default;
RunJob::~RunJob() = default;

RunJobImp& RunJob::imp() const
{
    // Both constructors give the handle a RunJobImp body, so the cast holds for every handle made
    // by them.
    return static_cast<RunJobImp&>(body());
}

std::string RunJob::getJobName() const
{
    return imp().getJobName();
}
void RunJob::prepare()
{
    imp().prepare();
}
Work& RunJob::getWork() const
{
    return imp().getWork();
}
QVJob& RunJob::getJob() const
{
    return imp().getWork().getJob();
}
void RunJob::setRunOptions(const RunOptions& options)
{
    imp().setRunOptions(options);
}
RunOptions& RunJob::getRunOptions() const
{
    return imp().getRunOptions();
}
Work::Candidates& RunJob::getComparePairs() const
{
    return imp().getWork().getCandidates();
}
RunJob::Cursor RunJob::getCursor() const
{
    return imp().getCursor();
}
void RunJob::setCursor(Cursor cursor)
{
    imp().setCursor(cursor);
}
int RunJob::selectComparePairs(const Work::RunPairs& runPairs, int32_t runFlags,
                               const Work::PartitionOverrides& overrides, const QVProfile& overrideProfile,
                               bool deltaProcessingEnabled)
{
    return imp().selectComparePairs(runPairs, runFlags, overrides, overrideProfile, deltaProcessingEnabled);
}
bool RunJob::isRunning() const
{
    return imp().isRunning();
}
void RunJob::setRunning()
{
    imp().setRunning();
}
RWThread RunJob::getRunThread() const
{
    return imp().getRunThread();
}
int RunJob::dispatch()
{
    return imp().dispatch();
}
bool RunJob::cancel(const RunID& id)
{
    return imp().cancel(id);
}
std::list<RunStateThreadInfo> RunJob::getThreads(const RunID& id) const
{
    return imp().getThreadInfos(id);
}
void RunJob::dump()
{
    imp().dump();
}

RWMutexLock& RunJob::getMutex() const
{
    return body().mutex();
}
