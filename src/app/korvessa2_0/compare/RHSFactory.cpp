/*
 * Chooses the row-hash stream for one side. The overload with a reservation uses the server-sorted
 * stream only for unsorted input; every other case, including the overload without a reservation,
 * gets the database-order reader.
 */
#include "app/korvessa2_0/compare/RHSFactory.h"

#include "app/korvessa2_0/compare/RHS_NSort.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"

std::unique_ptr<RHS> RHSFactory::newRHS(int side, const PairRunContext& workItem) const
{
    return std::unique_ptr<RHS>(new RHS_DBSort(side, workItem));
}

std::unique_ptr<RHS> RHSFactory::newRHS(int side, const PairRunContext& workItem, const NSortMemory& reservation) const
{
    // The reservation is passed on only here; on the other path it is not used.
    if (workItem.getSessionParams().isUnsortedInput())
        return std::unique_ptr<RHS>(new RHS_NSort(side, workItem, reservation));
    return newRHS(side, workItem);
}
