#pragma once
// The runner pool of one job run: it executes the run's work items, at most
// N at a time on N threads of its own, and gives items that could not get
// sort memory another turn without holding back the others.
//
// The run thread drives it in this order:
//   Runner runner(threads, items.size(), attribute, executeWorkItem);
//   for each item: (before the last) runner.setAllSubmitted(); runner.submit(item);
//   runner.submitRetries();
//   runner.wait();        // every item finished; the pool's threads ended
// Copies share one body; an empty Runner (no body) is "no runner yet".
#include <cstdint>

#include "app/korvessa2_0/run/runner/RunnerImp.h"
#include "platform/kit/RWHandleBase.h"

class Runner : public RWHandleBase {
public:
    // No runner.
    Runner();
    // A RunnerMultipleImp body whose pool has started.
    Runner(int32_t threads, int32_t items, const RWThreadAttribute& attribute, RunnerImp::ItemFunction function);

    void submit(const WorkItem& item) const;
    void setAllSubmitted() const;
    void submitRetries() const;
    void wait() const;
    int32_t getItemsRemaining() const;

private:
    RunnerMultipleImp& imp() const;
};
