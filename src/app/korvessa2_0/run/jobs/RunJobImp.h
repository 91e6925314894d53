#pragma once
// Body of a RunJob: the job name, the run options, the plan, the listing
// cursor, and, once dispatched, the runner pool, the run thread and the
// booking in the run-job factory.
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/run/jobs/RunningJobSlot.h"
#include "app/korvessa2_0/run/plan/Work.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/run/runner/Runner.h"
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"
#include "platform/kit/RWCondition.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWThread.h"
#include "platform/kit/RWThreadAttribute.h"

class RunJobImp : public HandleObjImp {
public:
    explicit RunJobImp(std::string jobName);
    // Unbooks the run if anything is still booked (the run thread normally has).
    ~RunJobImp() override;

    const std::string& getJobName() const { return jobName_; }
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    void setRunning() { running_.store(true, std::memory_order_release); }

    void prepare();
    Work& getWork() { return work_; }
    RunOptions& getRunOptions() { return runOptions_; }
    void setRunOptions(const RunOptions& options);
    RunJob::Cursor getCursor() const { return cursor_; }
    void setCursor(RunJob::Cursor cursor) { cursor_ = cursor; }
    int selectComparePairs(const Work::RunPairs& runPairs, int32_t runFlags, const Work::PartitionOverrides& overrides,
                           const QVProfile& overrideProfile, bool deltaProcessingEnabled);
    RWThread getRunThread() const;

    // Starts the run, on the calling (serving) thread: creates the run's files,
    // publishes its statistics, books it within the factory's limits, makes
    // its runner pool and starts the run thread. 0 started; 1 the report files
    // could not be made; 2 no room under the limits (or the job is registered
    // already); 3 the statistics were not published or the run thread did not
    // start (then nothing stays booked or registered); 4 nothing to run. Called
    // once per run job.
    int dispatch();
    // The run thread's body: it owns the heap handle and deletes it. Submits
    // every work item to the runner, waits for all of them, writes the run's
    // history, closes the group and job reports and unbooks the run, also
    // when the submitting or waiting ended by an exception.
    static void run(RunJob* job);
    // Cancels the job (r, 0, 0), group g (r, g, 0) or compare pair p of group
    // g (r, g, p): what has not started is marked cancelled in the run's
    // statistics, the runner threads of what runs are asked to stop (each
    // request waits at most 5 s to be taken up). (r, 0, p) and groups the run
    // does not have change nothing. Always true; never waits for the run.
    bool cancel(const RunID& id);
    // The participants of the plan's work item whose run id is id; empty when
    // any number of id is 0 or no item has that id.
    std::list<RunStateThreadInfo> getThreadInfos(const RunID& id) const;
    void dump() override;

    // The number of runner threads of the run: the plan's maximum of parallel
    // compares, at least 1.
    int32_t getConcurrentThreads() const;

private:
    // The end of the run thread: history, report totals and closing lines,
    // the log's exit lines and the unbooking; each step is guarded, so that an
    // exception in one neither skips the others nor leaves the thread.
    void finishRun(const std::string& runId, const char* exitText);
    // Writes the run's history, trying again while the repository is busy;
    // a history that could not be written is logged with its reason and
    // noted in the factory.
    void saveHistory(const std::string& runId);
    template <class Step> static void guarded(const std::string& runId, const char* what, Step step);
    // The debugging hold of run option 1805 bit 1 after the last item: 15 s,
    // or until the job is cancelled.
    void delayAfterLastItem();
    // Marks the selected pairs cancelled and asks the runners of those under
    // way to stop.
    void cancelPairs(const std::vector<WorkItem>& items, bool trace);

    const std::string jobName_;
    RunOptions runOptions_;
    Work work_;
    RunJob::Cursor cursor_;
    // Written by dispatch, read by shutdown (stopRunningJobs) on another
    // thread once the job is registered.
    mutable RWMutexLock threadLock_;
    RWThread runThread_;
    Runner runner_;
    // Written by dispatch on a serving thread, read by job removal, the thread
    // listing and shutdown on others.
    std::atomic<bool> running_{false};
    RunningJobSlot slot_;
    RWThreadAttribute threadAttribute_;
    // Ends the debugging hold: set by a job-level cancel.
    RWMutexLock delayLock_;
    RWCondition delayEnd_{delayLock_};
    bool jobCancelled_ = false;
};
