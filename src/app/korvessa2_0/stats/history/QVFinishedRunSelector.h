#pragma once
// The finished-run search: criteria, the search itself and its results.
//
// A selector searches the run-history tables at one level (0 job runs, 1 group
// runs, 2 compare-pair runs) with one kind of search:
//   0  date window: runs whose job run started at or after the start time and
//      stopped at or before the stop time plus one second (an unset bound is
//      no bound);
//   1  latest runs: the runs of each job's `count` latest job runs;
//   other values (the service uses 2): the run item given by run id, group
//   number and compare-pair number (0 meaning all).
// Kinds 0 and 1 run once per job name of names(), or once over all jobs when
// the list is empty; the run-item kind ignores the names. At the compare-pair
// level a compare-pair id above 0 narrows kinds 0 and 1 when no name is given,
// and the delta flag keeps only pair runs that stored delta partitions.
//
// select() appends to results() and answers 0 success, 1 repository failure
// (the records read before it stay in the list; use the list only on 0),
// 2 the selector has no connection, 4 the level is not 0, 1 or 2 (nothing is
// run). Every value is a bound parameter; the criteria are never changed by a
// search. A selector belongs to one thread; it shares the caller's pooled
// connection and joins a transaction open on it.
//
//   QVFinishedRunSelector search(connection);
//   search.setType(1);
//   search.setCount(3);
//   search.names().push_back("nightly");
//   if (search.select() == 0)
//     for (const QVFinishedRun& run : search.results()) show(run);
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVFinishedRun.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVFinishedRunSelectorImp;

class QVFinishedRunSelector : public RWHandleBase {
public:
    // Kind 1, level 0, count 0, no date bounds, no names, no delta flag, ids 0.
    explicit QVFinishedRunSelector(const DBConnection& connection);

    void setType(int32_t kind);
    void setLevel(int32_t level);
    void setStartTime(const RWDateTime& value);
    void setStopTime(const RWDateTime& value);
    void setCount(int32_t value);
    void setRunId(int32_t value);
    void setGroupNum(int32_t value);
    void setComparePairNum(int32_t value);
    void setMustUseDeltaProcessing(bool value);
    void setComparePairId(int32_t value);

    int32_t getCount() const;
    uint32_t getRunId() const;
    uint32_t getGroupNum() const;
    uint32_t getComparePairNum() const;

    // Job names; callers append before select().
    std::vector<std::string>& names();
    // Every record found, in the order found, over all select() calls.
    std::vector<QVFinishedRun>& results();

    int select();

private:
    QVFinishedRunSelectorImp& imp() const;
};
