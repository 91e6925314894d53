#pragma once
// The booking of one run in the run-job factory: the comparison threads it
// holds in the factory's budget and its entries in the registry of running
// jobs under its run id and job id. Dispatch books, the run thread unbooks;
// the run job's destruction unbooks once more, which is harmless.
#include <cstdint>

#include "app/korvessa2_0/run/RunID.h"

class RunJob;
class RunJobFactory;
class Work;

class RunningJobSlot {
public:
    // An empty slot on the process-wide factory (none: every booking fails).
    RunningJobSlot();

    // The run's number of comparison threads: the plan's maximum of parallel
    // compares; below 1 (a setting of "0", a negative number or no number)
    // it is 1, so that the run books a thread and its pool has one.
    static int32_t threadsOf(const Work& plan);

    // Reserves the plan's threads and registers the job under the plan's run
    // id and job id. False, with the slot empty and nothing booked, when the
    // budget, the sort waiters or the registry refuse.
    bool registerRun(const Work& plan, const RunJob& job);
    // Gives the threads back and removes the registration; nothing when
    // nothing is booked.
    void unregisterRun();

    int32_t getBookedThreads() const { return bookedThreads_; }

private:
    RunJobFactory* factory_;
    int32_t bookedThreads_ = 0;
    RunID runId_;
    int32_t jobId_ = 0;
};
