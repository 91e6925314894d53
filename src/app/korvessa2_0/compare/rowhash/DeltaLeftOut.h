#pragma once
// What one side's agent reported, partition by partition, about the rows it
// left out of a row-hash query (its answer to "rqst-delta-info"), measured
// against the base run's records of that side.
#include <cstdint>
#include <vector>

#include "app/korvessa2_0/engine/DeltaInfo.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"

namespace DeltaLeftOut {

// The rows the agent counted as skipped, over all partitions.
int64_t rowsSkipped(const std::vector<DeltaInfo>& reported);

// The side has base records, and every one of them was reported again with
// the base's change id: the agent may leave the side's rows out.
bool allUnchanged(const std::vector<QVComparePairDeltas>& base, bool source, const std::vector<DeltaInfo>& reported);

// Clears the counts a query's delta information sets, so that a new query's
// answer is not read together with an earlier one's.
void clearCounts(std::vector<DeltaInfo>& partitions);

} // namespace DeltaLeftOut
