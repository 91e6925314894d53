/*
 * Reads one side's delta answer against the base run: totals the skipped rows, checks each base
 * partition's change id, and clears per-query counts.
 */
#include "app/korvessa2_0/compare/rowhash/DeltaLeftOut.h"

namespace DeltaLeftOut {

int64_t rowsSkipped(const std::vector<DeltaInfo>& reported)
{
    // Only positive counts are added; zero or negative counts are ignored.
    int64_t rows = 0;
    for (const DeltaInfo& partition : reported)
        if (partition.getRowsSkipped() > 0)
            rows += partition.getRowsSkipped();
    return rows;
}

bool allUnchanged(const std::vector<QVComparePairDeltas>& base, bool source, const std::vector<DeltaInfo>& reported)
{
    bool based = false;
    for (const QVComparePairDeltas& record : base) {
        if (record.getSide() != source)
            continue;
        based = true;
        const DeltaInfo* now = nullptr;
        for (const DeltaInfo& partition : reported)
            if (partition.getPartitionId() == record.getPartitionId())
                now = &partition;
        // A base partition that is missing from the answer, or that carries another change id,
        // makes the side changed. With duplicate ids, the last reported entry is compared.
        if (!now || now->getChangeId() != record.getChangeId())
            return false;
    }
    return based;
}

void clearCounts(std::vector<DeltaInfo>& partitions)
{
    for (DeltaInfo& partition : partitions) {
        partition.setRowsSkipped(0);
        partition.setRowsProcessed(0);
        partition.setBlocksSkipped(0);
    }
}

} // namespace DeltaLeftOut
