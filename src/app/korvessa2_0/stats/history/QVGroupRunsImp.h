#pragma once
// Body of a QVGroupRuns: a row of GROUP_RUNS, keyed by RUN_ID and GROUP_NUM
// (the run) and JOB_ID and GROUP_ID (the definition).
#include <cstdint>

#include "app/korvessa2_0/stats/history/QVRunRowImp.h"

class QVGroupRunsImp : public QVRunRowImp {
public:
    explicit QVGroupRunsImp(const DBConnection& connection);
    ~QVGroupRunsImp() override;

    uint32_t groupId_ = 0;
    uint32_t groupNum_ = 0;

private:
    QVRunDetails reportDetails() const override;
    QVRunDetails::QVRunDetailsItem reportItem() const override;
};
