#pragma once
// The per-phase statistics of one compare pair's run: a row of
// COMPARE_PAIR_STATS (sort, initial compare and confirm step: totals, rates
// and times). Copies share one body. Status codes: 0 success (a load that
// finds no row included, the record then unchanged), 1 repository failure,
// 2 a key field is 0 (no statement runs).
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVComparePairStatsImp;

class QVComparePairStats : public RWHandleBase {
public:
    // A record on an unconnected connection: its operations answer 1.
    QVComparePairStats();
    explicit QVComparePairStats(const DBConnection& connection);
    ~QVComparePairStats() override;

    // Writes the record as a new row; needs all six ids. Unset date-times are NULL.
    int insert();
    // byDefinition: the rows of the definition key (the last one read wins);
    // otherwise the row of the run key. The other key's ids come from the row.
    int load(bool byDefinition);
    int remove(bool byDefinition);

    // The figure columns of COMPARE_PAIR_STATS, START_DATE to COOS_STOP_TIME in
    // the table's order, and a selected row's figures read into the record (a
    // NULL date-time leaves its field as it was).
    static const std::vector<std::string>& figureColumns();
    void readFigures(const DBSelectorReader& row);

    int32_t getRunId() const;
    void setRunId(int32_t value);
    int32_t getGroupNum() const;
    void setGroupNum(int32_t value);
    int32_t getComparePairNum() const;
    void setComparePairNum(int32_t value);
    int32_t getJobId() const;
    void setJobId(int32_t value);
    int32_t getGroupId() const;
    void setGroupId(int32_t value);
    int32_t getComparePairId() const;
    void setComparePairId(int32_t value);
    RWDateTime getStartDate() const;
    void setStartDate(const RWDateTime& value);
    RWDateTime getStopDate() const;
    void setStopDate(const RWDateTime& value);
    uint64_t getNSortSrcTotalRows() const;
    void setNSortSrcTotalRows(uint64_t value);
    uint64_t getNSortTargTotalRows() const;
    void setNSortTargTotalRows(uint64_t value);
    uint64_t getNSortSrcTotalBytes() const;
    void setNSortSrcTotalBytes(uint64_t value);
    uint64_t getNSortTargTotalBytes() const;
    void setNSortTargTotalBytes(uint64_t value);
    uint64_t getNSortSrcRowsSec() const;
    void setNSortSrcRowsSec(uint64_t value);
    uint64_t getNSortTargRowsSec() const;
    void setNSortTargRowsSec(uint64_t value);
    uint64_t getNSortSrcBytesSec() const;
    void setNSortSrcBytesSec(uint64_t value);
    uint64_t getNSortTargBytesSec() const;
    void setNSortTargBytesSec(uint64_t value);
    uint64_t getInitCmpTotalRows() const;
    void setInitCmpTotalRows(uint64_t value);
    uint64_t getInitCmpTotalBytes() const;
    void setInitCmpTotalBytes(uint64_t value);
    uint64_t getInitCmpRowsSec() const;
    void setInitCmpRowsSec(uint64_t value);
    uint64_t getInitCmpBytesSec() const;
    void setInitCmpBytesSec(uint64_t value);
    uint64_t getCoosTotalRows() const;
    void setCoosTotalRows(uint64_t value);
    uint64_t getCoosTotalBytes() const;
    void setCoosTotalBytes(uint64_t value);
    uint64_t getCoosRowsSec() const;
    void setCoosRowsSec(uint64_t value);
    uint64_t getCoosBytesSec() const;
    void setCoosBytesSec(uint64_t value);
    RWDateTime getNSortSrcStartTime() const;
    void setNSortSrcStartTime(const RWDateTime& value);
    RWDateTime getNSortSrcStopTime() const;
    void setNSortSrcStopTime(const RWDateTime& value);
    RWDateTime getNSortTargStartTime() const;
    void setNSortTargStartTime(const RWDateTime& value);
    RWDateTime getNSortTargStopTime() const;
    void setNSortTargStopTime(const RWDateTime& value);
    RWDateTime getInitCmpStartTime() const;
    void setInitCmpStartTime(const RWDateTime& value);
    RWDateTime getInitCmpStopTime() const;
    void setInitCmpStopTime(const RWDateTime& value);
    RWDateTime getCoosStartTime() const;
    void setCoosStartTime(const RWDateTime& value);
    RWDateTime getCoosStopTime() const;
    void setCoosStopTime(const RWDateTime& value);

private:
    QVComparePairStatsImp& imp() const;
};
