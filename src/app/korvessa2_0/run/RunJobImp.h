#pragma once
// Body of a RunJob.
#include <atomic>
#include <list>
#include <string>

#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "app/korvessa2_0/run/RunID.h"
#include "app/korvessa2_0/run/state/RunStateThreadInfo.h"

class RunJobImp : public HandleObjImp {
public:
    explicit RunJobImp(std::string jobName);
    ~RunJobImp() override;

    const std::string& getJobName() const { return jobName_; }
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    void setRunning() { running_.store(true, std::memory_order_release); }
    // The thread listing of one compare pair of the run: the participants of
    // the plan's work item whose run id is id. A run job without a plan has no
    // work item, so its listing is empty.
    std::list<RunStateThreadInfo> getThreadInfos(const RunID& id) const;
    void dump() override;

private:
    const std::string jobName_;
    // Written by dispatch on a serving thread, read by job removal, the thread
    // listing and shutdown on others.
    std::atomic<bool> running_{false};
};
