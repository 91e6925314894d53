#pragma once
// Body of a QVJobRuns: a row of JOB_RUNS, keyed by RUN_ID (the run) and
// JOB_ID (the definition).
#include "app/korvessa2_0/stats/history/QVRunRowImp.h"

class QVJobRunsImp : public QVRunRowImp {
public:
    explicit QVJobRunsImp(const DBConnection& connection);
    ~QVJobRunsImp() override;

private:
    QVRunDetails reportDetails() const override;
    QVRunDetails::QVRunDetailsItem reportItem() const override;
};
