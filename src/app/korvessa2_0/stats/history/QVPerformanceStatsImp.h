#pragma once
// Body of a QVPerformanceStats: the selection and its result list.
#include <cstdint>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVPerformanceStatsImp : public RWBodyBase {
public:
    explicit QVPerformanceStatsImp(const DBConnection& connection) : connection_(connection) { }
    ~QVPerformanceStatsImp() override;

    int select();

    int32_t getJobId() const { return jobId_; }
    int32_t getGroupId() const { return groupId_; }
    int32_t getComparePairId() const { return comparePairId_; }
    int32_t getCount() const { return count_; }
    int32_t getRunId() const { return runId_; }
    int32_t getGroupNum() const { return groupNum_; }
    int32_t getComparePairNum() const { return comparePairNum_; }

    DBConnection connection_;
    std::vector<QVComparePairStats> stats_;
    int32_t jobId_ = 0;
    int32_t groupId_ = 0;
    int32_t comparePairId_ = 0;
    int32_t selectorType_ = 1;
    int32_t count_ = 0;
    RWDateTime startTime_{RWDateTime::setNull};
    RWDateTime stopTime_{RWDateTime::setNull};
    int32_t runId_ = 0;
    int32_t groupNum_ = 0;
    int32_t comparePairNum_ = 0;

private:
    // JOB_ID, GROUP_ID and COMPARE_PAIR_ID of the reference are the query's.
    RWDBCriterion sameComparePair(const RWDBTable& t) const;
    // The row's run is one of the compare pair's `count` latest starts.
    RWDBCriterion latestRuns(const RWDBTable& row);
};
