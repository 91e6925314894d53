/*
 * Builds the repository contents shared by the finished-run and performance-statistics tests.
 * writeDefinitions inserts two jobs, two groups and two compare pairs with plain SQL statements.
 * The three insert overloads each write one job, group or compare-pair run through its run-history
 * record, taking the keys, dates, cancel flag and report name from the row and fixing every
 * counter. runIds and items flatten a search result into vectors that a test can compare with one
 * EXPECT_EQ, keeping the result's order.
 */
#include "FinishedRunFixture.h"

#include <tuple>

#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "app/korvessa2_0/stats/history/QVGroupRuns.h"
#include "app/korvessa2_0/stats/history/QVJobRuns.h"

namespace finishedruns {

// Every moment falls on one fixed day with zero milliseconds, so two calls with the same hour,
// minute and second compare equal.
RWDateTime at(int hour, int minute, int second)
{
    return RWDateTime(2026, 3, 4, hour, minute, second, 0);
}

bool writeDefinitions(korvtest::TestRepository& repo)
{
    // One string fills both the CREATE_DATE and MODIFY_DATE columns, so every definition row gets
    // the same two values.
    const std::string dates = "'2026-01-01 00:00:00', '2026-01-01 00:00:00'";
    // The ok && chain short-circuits: after the first statement that fails, no later statement
    // runs and the result stays false.
    bool ok = true;
    for (const auto& [id, name] : {std::make_pair(1, "J1"), std::make_pair(2, "J2")})
        ok = ok && repo.exec("INSERT INTO JOBS (JOB_ID, NAME, CREATE_DATE, MODIFY_DATE) VALUES (" + std::to_string(id) +
                             ", '" + name + "', " + dates + ")");
    for (const auto& [id, name] : {std::make_pair(10, "G1"), std::make_pair(30, "G3")})
        ok = ok && repo.exec("INSERT INTO GROUPS (GROUP_ID, NAME, CREATE_DATE, MODIFY_DATE) VALUES (" +
                             std::to_string(id) + ", '" + name + "', " + dates + ")");
    // Each tuple ties a pair to its group: P1 (100) belongs to group 10 and P2 (101) to group 30.
    // The flags are written as two-character text with a trailing space, like the 'C ' and 'F '
    // status values elsewhere in these tests.
    for (const auto& [id, group, name] : {std::make_tuple(100, 10, "P1"), std::make_tuple(101, 30, "P2")})
        ok = ok && repo.exec("INSERT INTO COMPARE_PAIRS (COMPARE_PAIR_ID, GROUP_ID, NAME, EXCLUDE, "
                             "SRC_TABLE_NAME, TARG_TABLE_NAME, PKEY_SYSTEM_MAPPED, COLS_SYSTEM_MAPPED, "
                             "DELTA_PROCESSING_ENABLED, CREATE_DATE, MODIFY_DATE, VALIDATION_DATE) VALUES (" +
                             std::to_string(id) + ", " + std::to_string(group) + ", '" + name +
                             "', 'N ', 'S', 'T', 'Y ', 'Y ', 'Y ', " + dates + ", '2026-01-01 00:00:00')");
    return ok;
}

// Only the cancelled-pairs counter follows the row (1 when cancelled, else 0). The other counters
// are constants, so tests can only tell job runs apart by key, dates, status and report name. The
// result is the record's insert status, and the tests expect 0.
int insert(const DBConnection& c, const JobRunRow& row)
{
    QVJobRuns run(c);
    run.setRunId(row.runId);
    run.setJobId(row.jobId);
    run.setStartDate(row.start);
    run.setStopDate(row.stop);
    run.setNumComparePairs(5);
    run.setNumComparePairsErrors(1);
    run.setNumComparePairsOOS(2);
    run.setNumComparePairsNoOOS(3);
    run.setNumComparePairsCancelled(row.cancelled ? 1 : 0);
    run.setRptFileName(row.reportName);
    run.setCancelled(row.cancelled);
    return run.insert();
}

// Same shape as the job-run insert, with its own fixed counters (4 pairs, 0 errors, 1 out of sync,
// 3 in sync).
int insert(const DBConnection& c, const GroupRunRow& row)
{
    QVGroupRuns run(c);
    run.setRunId(row.runId);
    run.setGroupNum(row.groupNum);
    run.setJobId(row.jobId);
    run.setGroupId(row.groupId);
    run.setStartDate(row.start);
    run.setStopDate(row.stop);
    run.setNumComparePairs(4);
    run.setNumComparePairsErrors(0);
    run.setNumComparePairsOOS(1);
    run.setNumComparePairsNoOOS(3);
    run.setNumComparePairsCancelled(row.cancelled ? 1 : 0);
    run.setRptFileName(row.reportName);
    run.setCancelled(row.cancelled);
    return run.insert();
}

int insert(const DBConnection& c, const PairRunRow& row)
{
    QVComparePairRuns run(c);
    run.setRunId(row.runId);
    run.setGroupNum(row.groupNum);
    run.setComparePairNum(row.pairNum);
    run.setJobId(row.jobId);
    run.setGroupId(row.groupId);
    run.setComparePairId(row.pairId);
    run.setStartDate(row.start);
    run.setStopDate(row.stop);
    // 1 << 33 is 8589934592, which is larger than any 32-bit value, so any reader of this column
    // has to keep all 64 bits to get it back.
    run.setNumRowsCompared(uint64_t(1) << 33);
    run.setNumRowsOOS(7);
    run.setNumErrors(0);
    run.setNumInserts(3);
    run.setNumDeletes(2);
    run.setNumUpdates(2);
    run.setOOSFileName("pair.oos");
    run.setOOSXMLDirectory("oosxml");
    run.setOOSXMLFileName("pair.xml");
    run.setRptFileName(row.reportName);
    run.setCancelled(row.cancelled);
    // The delta run id defaults to 0 in PairRunRow, so only rows that set it carry a delta link.
    run.setDeltaRunId(row.deltaRunId);
    return run.insert();
}

// Keeps the search's order, so a test can check ordering as well as membership.
std::vector<int32_t> runIds(const std::vector<QVFinishedRun>& runs)
{
    std::vector<int32_t> ids;
    for (const QVFinishedRun& run : runs)
        ids.push_back(run.getRunId());
    return ids;
}

// Joins the three run-key parts with dots; for example run 5, group number 1, pair number 2 gives
// "5.1.2".
std::vector<std::string> items(const std::vector<QVFinishedRun>& runs)
{
    std::vector<std::string> out;
    for (const QVFinishedRun& run : runs)
        out.push_back(std::to_string(run.getRunId()) + "." + std::to_string(run.getGroupNum()) + "." +
                      std::to_string(run.getComparePairNum()));
    return out;
}

} // namespace finishedruns
