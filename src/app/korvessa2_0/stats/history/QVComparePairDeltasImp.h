/*
 * Holds the column values of one COMPARE_PAIR_DELTAS row and the connection that insert writes
 * through. QVComparePairDeltas reaches these private fields as a friend, both in its accessors and
 * when loadAll fills them from a query.
 */
#pragma once
// Body of a QVComparePairDeltas: one row of COMPARE_PAIR_DELTAS and the
// repository connection that writes it.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"
#include "platform/kit/RWBodyBase.h"

class QVComparePairDeltasImp : public RWBodyBase {
public:
    QVComparePairDeltasImp() = default;
    ~QVComparePairDeltasImp() override;

    int insert();

private:
    // Gives the handle's accessors and loadAll direct access to the fields.
    friend class QVComparePairDeltas;

    DBConnection connection_;
    uint32_t runId_ = 0;
    uint32_t groupId_ = 0;
    uint32_t comparePairId_ = 0;
    uint32_t groupNum_ = 0;
    uint32_t comparePairNum_ = 0;
    std::string partitionName_;
    // false is the target side, so a new body describes a target partition.
    bool side_ = false;
    std::string partitionPhysicalName_;
    int32_t partitionId_ = 0;
    std::string changeId_;
    std::string timestamp_;
    std::string startingKey_;
    uint64_t rowsProcessed_ = 0;
    uint64_t rowsSkipped_ = 0;
    uint64_t blocksSkipped_ = 0;
    std::string partitionChangeId_;
};
