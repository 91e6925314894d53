#pragma once
// One candidate of a prepared run (a compare pair with the record of its
// previous run) as the wire's run compare pair, and the two values derived
// from the previous run.

#include <cstdint>

#include <stdsoap2.h>

#include "app/korvessa2_0/run/plan/Work.h"

struct qv__RunComparePair;

// The wire's ComparisonStatus of a previous run: cancelled 3, never ran 4,
// with errors 2, out of sync 1, else 0 (in the order tested).
int previousComparisonStatus(const QVComparePairRuns& previous);
// Whole seconds from start to stop; 0 when either is not set.
uint64_t previousDuration(const QVComparePairRuns& previous);

// Fills `to` (default-initialised first); texts and the time are allocated
// in the call's memory.
void toSoapRunComparePair(struct soap* soap, const Work::Candidate& candidate, qv__RunComparePair& to);
