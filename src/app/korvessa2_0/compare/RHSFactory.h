#pragma once
// Makes the row-hash stream of one side of a compare pair run: the server-
// sorted stream when the run's settings say the server sorts the input (and a
// reservation is given), the database-sorted reader otherwise. Stateless.
//
//   RHSFactory factory;
//   std::unique_ptr<RHS> source = factory.newRHS(0, workItem, resources.getReservation());
#include <memory>

#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/compare/rowhash/RHS.h"
#include "app/korvessa2_0/compare/PairRunContext.h"

class RHSFactory {
public:
    // side: 0 source, 1 target.
    std::unique_ptr<RHS> newRHS(int side, const PairRunContext& workItem) const;
    std::unique_ptr<RHS> newRHS(int side, const PairRunContext& workItem, const NSortMemory& reservation) const;
};
