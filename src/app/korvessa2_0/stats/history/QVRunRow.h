#pragma once
// What a job run (a row of JOB_RUNS) and a group run (a row of GROUP_RUNS)
// share: the run and job keys, the dates, the compare-pair counters, the
// report file and the status, and the repository operations on the row.
// Copies share one body. Every repository operation answers 0 success,
// 1 repository failure, 2 a key field is 0 (no statement runs) or, from load,
// 3 no row matched; each runs in a DBTransaction that joins one already open
// on the connection.
#include <cstdint>
#include <string>

#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVRunRowImp;

class QVRunRow : public RWHandleBase {
public:
    ~QVRunRow() override;

    // Writes the record as a new row; a report file name longer than 256 bytes
    // is stored as a run-details item instead.
    int insert();
    // byRunKey: the row of the run key; otherwise the latest start of the
    // definition key. An empty report file name is filled from the run details.
    int load(bool byRunKey);
    // byRunKey: the row of the run key; otherwise every row of the definition key.
    int remove(bool byRunKey);

    uint32_t getRunId() const;
    void setRunId(uint32_t value);
    uint32_t getJobId() const;
    void setJobId(uint32_t value);
    RWDateTime getStartDate() const;
    void setStartDate(const RWDateTime& value);
    RWDateTime getStopDate() const;
    void setStopDate(const RWDateTime& value);
    int32_t getNumComparePairs() const;
    void setNumComparePairs(int32_t value);
    int32_t getNumComparePairsErrors() const;
    void setNumComparePairsErrors(int32_t value);
    int32_t getNumComparePairsOOS() const;
    void setNumComparePairsOOS(int32_t value);
    int32_t getNumComparePairsNoOOS() const;
    void setNumComparePairsNoOOS(int32_t value);
    int32_t getNumComparePairsCancelled() const;
    void setNumComparePairsCancelled(int32_t value);
    std::string getRptFileName() const;
    void setRptFileName(std::string value);
    bool isCancelled() const;
    void setCancelled(bool cancelled);

protected:
    explicit QVRunRow(QVRunRowImp* body);

private:
    QVRunRowImp& row() const;
};
