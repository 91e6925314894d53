#pragma once
// One job run: a row of JOB_RUNS (the fields and operations are QVRunRow's).
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/stats/history/QVRunRow.h"

class QVJobRuns : public QVRunRow {
public:
    // A record on an unconnected connection: its operations answer 1.
    QVJobRuns();
    explicit QVJobRuns(const DBConnection& connection);
    ~QVJobRuns() override;
};
