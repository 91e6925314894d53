#pragma once
// One participant of a compare pair's comparison: its name, the manager it
// reports to, its state and the thread it runs on.

#include <atomic>
#include <string>

#include "platform/kit/RWBodyBase.h"

class RunStateMgrImp;

class RunStateImp : public RWBodyBase {
public:
    RunStateImp(const std::string& name, RunStateMgrImp* manager) : name_(name), manager_(manager) { }
    ~RunStateImp() override = default;

    const std::string& name() const { return name_; }
    RunStateMgrImp* manager() const { return manager_; }

    // The state, thread flag and thread id are written by the participant's
    // own thread and read by the thread listing under the manager's lock
    // only, so they are atomics.
    int exchangeState(int state) { return state_.exchange(state, std::memory_order_acq_rel); }
    int state() const { return state_.load(std::memory_order_acquire); }

    // The id is stored before the flag, so a reader that sees the flag set
    // also sees the id.
    void setThread(unsigned threadId)
    {
        threadId_.store(threadId, std::memory_order_relaxed);
        threadKnown_.store(true, std::memory_order_release);
    }
    void clearThread()
    {
        threadKnown_.store(false, std::memory_order_release);
        threadId_.store(0, std::memory_order_relaxed);
    }
    bool hasThread() const { return threadKnown_.load(std::memory_order_acquire); }
    unsigned threadId() const { return threadId_.load(std::memory_order_relaxed); }

private:
    const std::string name_;
    RunStateMgrImp* const manager_; // not owned; outlives the states' use
    std::atomic<int> state_{0};
    std::atomic<bool> threadKnown_{false};
    std::atomic<unsigned> threadId_{0};
};
