#pragma once
// Body of a QVFinishedRunSelector: the criteria, the results and one query
// builder per level.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVFinishedRun.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBSelector.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVFinishedRunSelectorImp : public RWBodyBase {
public:
    explicit QVFinishedRunSelectorImp(const DBConnection& connection) : connection_(connection) { }
    ~QVFinishedRunSelectorImp() override;

    int select();
    // The query of the selector's level for one job name (empty for none):
    // 0 success, 1 a statement or fetch failed, 4 no such level.
    int selectLevel(const std::string& jobName);
    int selectJobs(const std::string& jobName);
    int selectGroups(const std::string& jobName);
    int selectComparePairs(const std::string& jobName);

    int32_t getCount() const { return count_; }
    uint32_t getRunId() const { return static_cast<uint32_t>(runId_); }
    uint32_t getGroupNum() const { return static_cast<uint32_t>(groupNum_); }
    uint32_t getComparePairNum() const { return static_cast<uint32_t>(comparePairNum_); }

    std::vector<QVFinishedRun> results_;
    DBConnection connection_;
    int32_t kind_ = 1;
    int32_t level_ = 0;
    std::vector<std::string> names_;
    RWDateTime startTime_{RWDateTime::setNull};
    RWDateTime stopTime_{RWDateTime::setNull};
    int32_t count_ = 0;
    int32_t runId_ = 0;
    int32_t groupNum_ = 0;
    int32_t comparePairNum_ = 0;
    bool mustUseDeltaProcessing_ = false;
    int32_t comparePairId_ = 0;

private:
    // The date-window terms on a job-run reference.
    RWDBCriterion dateWindow(const RWDBTable& jobRun) const;
    // The candidate job run is among its job's `count` latest runs: fewer than
    // `count` runs of the same job started later. laterFilter, when given,
    // narrows which later runs count.
    RWDBCriterion latestRuns(const RWDBTable& candidate,
                             const std::function<RWDBCriterion(const RWDBTable& later)>& laterFilter = nullptr);
    // The row's RUN_ID is that of one of the latest job runs of the row's job
    // (a sub-select over a candidate reference to JOB_RUNS).
    RWDBCriterion inLatestJobRuns(const RWDBTable& row,
                                  const std::function<RWDBCriterion(const RWDBTable& later)>& laterFilter = nullptr);
    // Runs the statement and appends one record per row, filled by fill:
    // 0, or 1 when a fetch failed (the records before it stay).
    int readRecords(const RWDBSelector& select,
                    const std::function<void(const DBSelectorReader&, QVFinishedRun&)>& fill);
};
