#pragma once
#include <cstdint>

#include "app/korvessa2_0/core/singleton/ProcessWide.h"
#include "platform/kit/RWReadersWriterLock.h"

// The server-wide registry of the live statistics of running jobs. This part
// holds its life as a process-wide object; the registry comes with the run
// statistics.
class StatsMgr : public ProcessWide<StatsMgr> {
    friend class ProcessWide<StatsMgr>;

public:
    static StatsMgr* instance(int32_t count);

    int32_t getCount() const { return count_; }
    int32_t getSecondCount() const { return secondCount_; }

private:
    explicit StatsMgr(int32_t count) : count_(count) {}

    int32_t count_;
    int32_t secondCount_ = 500;
    uint64_t stampCounter_ = 0;
    RWReadersWriterLock registryLock_;
};
