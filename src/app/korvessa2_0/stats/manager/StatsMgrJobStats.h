#pragma once
// The registry entry of one job: its running statistics and its groups, group
// n at index n - 1. Filled by run execution before the job is registered and
// only read afterwards. Copies share one body, so a reader holding a copy
// keeps walking the entry it pinned even if the registry replaces it.

#include <cstddef>
#include <vector>

#include "app/korvessa2_0/stats/handles/RunningJobStatsHandle.h"
#include "app/korvessa2_0/stats/manager/StatsMgrGroupStats.h"
#include "platform/kit/RWHandleBase.h"

class StatsMgrJobStatsImp;

class StatsMgrJobStats : public RWHandleBase {
public:
    using Groups = std::vector<StatsMgrGroupStats>;

    // An empty entry (isValid false).
    StatsMgrJobStats() = default;
    explicit StatsMgrJobStats(const RunningJobStatsHandle& job);
    ~StatsMgrJobStats() override = default;

    void addGroup(const StatsMgrGroupStats& group);
    const RunningJobStatsHandle& getJob() const;
    size_t groupCount() const;
    const StatsMgrGroupStats& group(size_t index) const;
    Groups::const_iterator begin() const;
    Groups::const_iterator end() const;

private:
    StatsMgrJobStatsImp& imp() const;
};
