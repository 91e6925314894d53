#pragma once
// The performance-statistics query: the COMPARE_PAIR_STATS rows of one
// compare pair of one group of one job, oldest start first, by one of three
// selections:
//   0  time window: START_DATE at or after the start time and STOP_DATE at or
//      before the stop time, both inclusive; an unset bound is no bound (a
//      row without STOP_DATE fails a stop bound);
//   1  latest runs: rows of the `count` latest starts of the compare pair;
//      rows tied with the last kept start are all kept;
//   other values (the service uses 2): the row of one run item (run id,
//      group number, compare-pair number); the bounds are not used.
// select() appends to getStats() and answers 0 success, 1 repository failure
// (a query without a connection included; records read before a failure
// stay, so use the list only on 0), 2 one of the three ids is 0 (nothing runs).
// The records carry no definition ids (they stay 0) and no connection.
#include <cstdint>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVPerformanceStatsImp;

class QVPerformanceStats : public RWHandleBase {
public:
    // Without a connection: select() answers 1.
    QVPerformanceStats();
    explicit QVPerformanceStats(const DBConnection& connection);

    void setJobId(int32_t value);
    void setGroupId(int32_t value);
    void setComparePairId(int32_t value);
    void setSelectorType(int32_t value);
    void setCount(int32_t value);
    void setStartTime(const RWDateTime& value);
    void setStopTime(const RWDateTime& value);
    void setRunId(int32_t value);
    void setGroupNum(int32_t value);
    void setComparePairNum(int32_t value);

    int select();
    std::vector<QVComparePairStats>& getStats();

private:
    QVPerformanceStatsImp& imp() const;
};
