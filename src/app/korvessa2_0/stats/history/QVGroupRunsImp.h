#pragma once
// Body of a QVGroupRuns: its fields and repository operations.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVGroupRunsImp : public RWBodyBase {
public:
    explicit QVGroupRunsImp(const DBConnection& connection) : connection_(connection) { }
    ~QVGroupRunsImp() override;

    int insert();
    int load(bool byRunKey);
    int remove(bool byRunKey);

    DBConnection connection_;
    uint32_t runId_ = 0;
    uint32_t jobId_ = 0;
    uint32_t groupId_ = 0;
    uint32_t groupNum_ = 0;
    RWDateTime startDate_;
    RWDateTime stopDate_;
    int32_t numComparePairs_ = 0;
    int32_t numComparePairsErrors_ = 0;
    int32_t numComparePairsOOS_ = 0;
    int32_t numComparePairsNoOOS_ = 0;
    int32_t numComparePairsCancelled_ = 0;
    std::string rptFileName_;
    bool cancelled_ = false;

private:
    // The chosen key has no field that is 0.
    bool keySet(bool byRunKey) const;
    RWDBCriterion keyCriterion(const RWDBTable& table, bool byRunKey) const;
    void readRow(const DBSelectorReader& row);
};
