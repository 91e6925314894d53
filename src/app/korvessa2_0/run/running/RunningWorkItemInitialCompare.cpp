// RunningWorkItemImp::initialCompare: the merge of the two streams, counted
// into the item's own counters (see InitialCompareMerge).
#include "app/korvessa2_0/run/running/RunningWorkItemImp.h"
#include "app/korvessa2_0/run/merge/InitialCompareMerge.h"

int32_t RunningWorkItemImp::initialCompare(RHS& source, const TableInfo& sourceInfo, RHS& target,
                                           const TableInfo& targetInfo, COOSOutput& output)
{
    InitialCompareMerge merge(workItem, runState, threadId, errorCount, outOfSync(), rowsCompared);
    return merge.run(source, sourceInfo, target, targetInfo, output);
}
