#pragma once
// Definitions and run rows shared by the finished-run search and the
// performance-statistics tests: jobs J1 (1) and J2 (2), groups G1 (10) and
// G3 (30), compare pairs P1 (100, in G1) and P2 (101, in G3), written in SQL;
// run rows written through the run-history records.
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/stats/history/QVFinishedRun.h"
#include "platform/kit/RWDateTime.h"
#include "support/RepositoryTestSupport.h"

namespace finishedruns {

// A moment of the test day.
RWDateTime at(int hour, int minute = 0, int second = 0);

bool writeDefinitions(korvtest::TestRepository& repo);

// One job run with its dates; cancelled sets STATUS "C ".
struct JobRunRow {
    uint32_t runId;
    uint32_t jobId;
    RWDateTime start;
    RWDateTime stop;
    bool cancelled = false;
    std::string reportName = "job.rpt";
};
struct GroupRunRow {
    uint32_t runId;
    uint32_t groupNum;
    uint32_t jobId;
    uint32_t groupId;
    RWDateTime start;
    RWDateTime stop;
    bool cancelled = false;
    std::string reportName = "group.rpt";
};
struct PairRunRow {
    uint32_t runId;
    uint32_t groupNum;
    uint32_t pairNum;
    uint32_t jobId;
    uint32_t groupId;
    uint32_t pairId;
    RWDateTime start;
    RWDateTime stop;
    bool cancelled = false;
    uint32_t deltaRunId = 0;
    std::string reportName = "pair.rpt";
};

// Each answers the insert's status.
int insert(const DBConnection& c, const JobRunRow& row);
int insert(const DBConnection& c, const GroupRunRow& row);
int insert(const DBConnection& c, const PairRunRow& row);

// Run ids of the records, in order.
std::vector<int32_t> runIds(const std::vector<QVFinishedRun>& runs);
// "run.group.pair" of each record, in order.
std::vector<std::string> items(const std::vector<QVFinishedRun>& runs);

} // namespace finishedruns
