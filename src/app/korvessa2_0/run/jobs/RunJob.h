#pragma once
// One run of one job, from its preparation to the end of its run thread.
// Copies share one body: the factory's handle table, its registry of running
// jobs, the run thread and callers each hold a copy, so a caller may go on
// using a run job that has meanwhile left the registry.
//
// Life of a run job (see RunJobFactory for the handle table around it):
//   RunJob job("nightly");
//   job.prepare();                       // the plan of the job named above
//   job.selectComparePairs(...);         // optional
//   switch (job.dispatch()) { case 0: ... the run thread runs ... }
//   job.cancel(RunID(r, 0, 0));          // any time while it runs
// Dispatch answers 0 started, 1 report files not made, 2 no room under the
// job and thread limits, 3 statistics not published or run thread not
// started, 4 nothing to run.
#include <cstdint>
#include <list>
#include <string>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/plan/Work.h"
#include "app/korvessa2_0/settings/RunOptions.h"
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"
#include "platform/kit/RWThread.h"

class RunJobImp;

class RunJob : public HandleObj {
public:
    // A position in the plan's list of candidate compare pairs, as the
    // run-job listing operations move it.
    using Cursor = Work::Candidates::iterator;

    // A new run job of the named job: empty run options, an unprepared plan,
    // not running, its cursor at the end of the (empty) candidate list.
    explicit RunJob(const std::string& jobName);
    // A second handle on a run job's body.
    explicit RunJob(RunJobImp* body);
    RunJob(const RunJob& other);
    RunJob& operator=(const RunJob& other);
    ~RunJob() override;

    std::string getJobName() const;
    // Builds the plan of the job named at creation (WorkImp::prepare); its
    // failures propagate. The cursor is at the end afterwards.
    void prepare();
    Work& getWork() const;
    // The plan's job definition.
    QVJob& getJob() const;
    // Replaces the run options as a whole; the plan and its items see them.
    void setRunOptions(const RunOptions& options);
    RunOptions& getRunOptions() const;

    // The plan's candidates, the cursor over them, and the plan's selection
    // (WorkImp::selectComparePairs), after which the cursor is at the end.
    Work::Candidates& getComparePairs() const;
    Cursor getCursor() const;
    void setCursor(Cursor cursor);
    int selectComparePairs(const Work::RunPairs& runPairs, int32_t runFlags, const Work::PartitionOverrides& overrides,
                           const QVProfile& overrideProfile, bool deltaProcessingEnabled);

    // False when the run job is made; true once dispatch has set it, from just
    // before the run thread starts. Read from any thread.
    bool isRunning() const;
    // Sets the running mark (dispatch does; tests of the registry too).
    void setRunning();
    // The run thread; an empty handle until dispatch started it.
    RWThread getRunThread() const;

    // See RunJobImp::dispatch and RunJobImp::cancel.
    int dispatch();
    bool cancel(const RunID& id);
    // The participants of the running compare pair `id` names, with their
    // thread ids; empty when any number of id is 0 or no such pair runs.
    std::list<RunStateThreadInfo> getThreads(const RunID& id) const;

    // Writes the information line "\t======================================".
    void dump() override;

    // ---- web-service calls
    // The run job's own mutex (its body's): a call holds it while it uses the
    // run job, so two calls on one handle take turns. Nothing of the run
    // machinery takes it, so holding it across dispatch or cancel is safe.
    RWMutexLock& getMutex() const;

private:
    friend class RunJobFactory;
    friend class RunJobImp;
    RunJobImp& imp() const;
};
