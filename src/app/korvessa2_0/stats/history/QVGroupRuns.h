#pragma once
// One group run of a job run: a row of GROUP_RUNS, which adds the group's id
// and its number in the run to QVRunRow's fields.
#include <cstdint>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVRunRow.h"

class QVGroupRunsImp;

class QVGroupRuns : public QVRunRow {
public:
    // A record on an unconnected connection: its operations answer 1.
    QVGroupRuns();
    explicit QVGroupRuns(const DBConnection& connection);
    ~QVGroupRuns() override;

    uint32_t getGroupId() const;
    void setGroupId(uint32_t value);
    uint32_t getGroupNum() const;
    void setGroupNum(uint32_t value);

private:
    QVGroupRunsImp& imp() const;
};
