#include "app/korvessa2_0/compare/rowhash/DeltaLeftOut.h"

DeltaLeftOut DeltaLeftOut::read(const std::vector<QVComparePairDeltas>& base, bool source,
                                const std::vector<DeltaInfo>& reported)
{
    DeltaLeftOut leftOut;
    for (const DeltaInfo& partition : reported)
        if (partition.getRowsSkipped() > 0)
            leftOut.rowsSkipped += partition.getRowsSkipped();
    bool based = false;
    bool unchanged = true;
    for (const QVComparePairDeltas& record : base) {
        if (record.getSide() != source)
            continue;
        based = true;
        const DeltaInfo* now = nullptr;
        for (const DeltaInfo& partition : reported)
            if (partition.getPartitionId() == record.getPartitionId())
                now = &partition;
        if (!now || now->getChangeId() != record.getChangeId())
            unchanged = false;
    }
    leftOut.allUnchanged = based && unchanged;
    return leftOut;
}

void clearDeltaCounts(std::vector<DeltaInfo>& partitions)
{
    for (DeltaInfo& partition : partitions) {
        partition.setRowsSkipped(0);
        partition.setRowsProcessed(0);
        partition.setBlocksSkipped(0);
    }
}
