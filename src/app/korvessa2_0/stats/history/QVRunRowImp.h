#pragma once
// Body of a QVRunRow: the fields a job run and a group run share and the
// repository operations on their row. A body names its table, its key
// columns and the run-details record of a long report file name.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWDateTime.h"

class QVRunRowImp : public RWBodyBase {
public:
    ~QVRunRowImp() override;

    int insert();
    int load(bool byRunKey);
    int remove(bool byRunKey);

    DBConnection connection_;
    uint32_t runId_ = 0;
    uint32_t jobId_ = 0;
    RWDateTime startDate_;
    RWDateTime stopDate_;
    int32_t numComparePairs_ = 0;
    int32_t numComparePairsErrors_ = 0;
    int32_t numComparePairsOOS_ = 0;
    int32_t numComparePairsNoOOS_ = 0;
    int32_t numComparePairsCancelled_ = 0;
    std::string rptFileName_;
    bool cancelled_ = false;

protected:
    // A key column of the row and the field that holds it; the run key finds
    // one run's row, the definition key every run of the job or group.
    struct KeyColumn {
        const char* name;
        uint32_t* field;
        bool inRunKey;
    };

    QVRunRowImp(const DBConnection& connection, const char* table);

    // The run-details record and item of a report file name too long for its column.
    virtual QVRunDetails reportDetails() const = 0;
    virtual QVRunDetails::QVRunDetailsItem reportItem() const = 0;

    // Set by the body's constructor: in the order of the table's columns,
    // RUN_ID and JOB_ID first.
    std::vector<KeyColumn> keys_;

private:
    // The chosen key has no field that is 0.
    bool keySet(bool byRunKey) const;
    RWDBCriterion keyCriterion(const RWDBTable& table, bool byRunKey) const;
    void readRow(const DBSelectorReader& row);

    const char* table_;
};
