#pragma once
// A group of a registered job: its running statistics and those of its
// compare pairs in the order run execution added them. Filled before the job
// is registered and only read afterwards. Copies share one body.

#include <cstddef>
#include <vector>

#include "app/korvessa2_0/stats/handles/RunningComparePairStatsHandle.h"
#include "app/korvessa2_0/stats/handles/RunningGroupStatsHandle.h"
#include "platform/kit/RWHandleBase.h"

class StatsMgrGroupStatsImp;

class StatsMgrGroupStats : public RWHandleBase {
public:
    using Pairs = std::vector<RunningComparePairStatsHandle>;

    explicit StatsMgrGroupStats(const RunningGroupStatsHandle& group);
    ~StatsMgrGroupStats() override = default;

    void addPair(const RunningComparePairStatsHandle& pair);
    const RunningGroupStatsHandle& getGroup() const;
    size_t pairCount() const;
    const RunningComparePairStatsHandle& pair(size_t index) const;
    Pairs::const_iterator begin() const;
    Pairs::const_iterator end() const;

private:
    StatsMgrGroupStatsImp& imp() const;
};
