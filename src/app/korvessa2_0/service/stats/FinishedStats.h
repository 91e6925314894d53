#pragma once
// Finished runs as the wire's finished-statistics items: one item per search
// result, with the fields its level (job, group or compare pair) carries.

#include <vector>

#include <stdsoap2.h>

#include "app/korvessa2_0/stats/history/QVFinishedRun.h"

struct qv__FinishedStats;
struct qv__ArrayOfFinishedStats;
class QVComparePairStats;
struct qv__PerformanceStats;

// The wire's FinishedStatus of a result: errors first, then cancelled, then
// out of sync, else in sync.
int finishedStatusOf(const QVFinishedRun& run);

// Fills one entry per result, in result order, each default-initialised
// first; the array is allocated in the call's memory at its final size.
void fillFinishedStats(struct soap* soap, const std::vector<QVFinishedRun>& results, qv__ArrayOfFinishedStats& to);

// One performance-statistics row: all 16 counters, each date-time only when
// it is stored.
void toSoapPerformanceStats(struct soap* soap, const QVComparePairStats& from, qv__PerformanceStats& to);
