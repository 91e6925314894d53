#pragma once
// One run of one job, from its preparation to the end of its run thread.
// Copies share one body: the factory's handle table, its registry of running
// jobs, the run thread and callers each hold a copy, so a caller may go on
// using a run job that has meanwhile left the registry.
//
// So far a run job carries its job name and its running mark; the run
// options, the plan, the runner and the run thread join it with the run
// machinery.
#include <list>
#include <string>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"

class RunJobImp;

class RunJob : public HandleObj {
public:
    // A new run job of the named job: not running.
    explicit RunJob(const std::string& jobName);
    // A second handle on a run job's body.
    explicit RunJob(RunJobImp* body);
    RunJob(const RunJob& other);
    RunJob& operator=(const RunJob& other);
    ~RunJob() override;

    std::string getJobName() const;
    // False when the run job is made; true once dispatch has set it, from just
    // before the run thread starts; never cleared. Read from any thread.
    bool isRunning() const;
    // Set by the run's dispatch once its runner exists.
    void setRunning();
    // The participants of the running compare pair `id` names, with their
    // thread ids; empty when any number of id is 0 or no such pair runs.
    std::list<RunStateThreadInfo> getThreads(const RunID& id) const;

    // Writes the information line "\t======================================".
    void dump() override;

private:
    friend class RunJobFactory;
    RunJobImp& imp() const;
};
