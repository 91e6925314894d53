/*
 * Holds the record's fields and runs its statements. The QVComparePairStats handle forwards each
 * call here and reads and writes the public fields directly. Every field starts at 0 or a default
 * RWDateTime, so a new body has neither key set until both id triples are given or one is filled
 * in by load.
 */
#pragma once
// Body of a QVComparePairStats: its fields and repository operations.
#include <cstdint>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVComparePairStatsImp : public RWBodyBase {
public:
    explicit QVComparePairStatsImp(const DBConnection& connection) : connection_(connection) { }
    ~QVComparePairStatsImp() override;

    int insert();
    int load(bool byDefinition);
    int remove(bool byDefinition);
    void readFigures(const DBSelectorReader& row);

    DBConnection connection_;
    // Run key: runId_, groupNum_, comparePairNum_. Definition key: jobId_, groupId_,
    // comparePairId_. keySet counts a triple as unset if any of its three ids is 0.
    int32_t runId_ = 0;
    int32_t groupNum_ = 0;
    int32_t comparePairNum_ = 0;
    int32_t jobId_ = 0;
    int32_t groupId_ = 0;
    int32_t comparePairId_ = 0;
    RWDateTime startDate_;
    RWDateTime stopDate_;
    uint64_t nSortSrcTotalRows_ = 0;
    uint64_t nSortTargTotalRows_ = 0;
    uint64_t nSortSrcTotalBytes_ = 0;
    uint64_t nSortTargTotalBytes_ = 0;
    uint64_t nSortSrcRowsSec_ = 0;
    uint64_t nSortTargRowsSec_ = 0;
    uint64_t nSortSrcBytesSec_ = 0;
    uint64_t nSortTargBytesSec_ = 0;
    uint64_t initCmpTotalRows_ = 0;
    uint64_t initCmpTotalBytes_ = 0;
    uint64_t initCmpRowsSec_ = 0;
    uint64_t initCmpBytesSec_ = 0;
    uint64_t coosTotalRows_ = 0;
    uint64_t coosTotalBytes_ = 0;
    uint64_t coosRowsSec_ = 0;
    uint64_t coosBytesSec_ = 0;
    RWDateTime nSortSrcStartTime_;
    RWDateTime nSortSrcStopTime_;
    RWDateTime nSortTargStartTime_;
    RWDateTime nSortTargStopTime_;
    RWDateTime initCmpStartTime_;
    RWDateTime initCmpStopTime_;
    RWDateTime coosStartTime_;
    RWDateTime coosStopTime_;

private:
    // These are private, so only the body's own operations apply the key rules.
    bool keySet(bool byDefinition) const;
    RWDBCriterion keyCriterion(const RWDBTable& t, bool byDefinition) const;
};
