// Run-history records on a fresh repository of each kind: run ids, job runs
// and group runs with their long report names.
#include "RunHistoryCases.h"

#include <algorithm>
#include <list>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "app/korvessa2_0/stats/history/QVGroupRuns.h"
#include "app/korvessa2_0/stats/history/QVJobRuns.h"
#include "app/korvessa2_0/stats/history/QVRunKey.h"
#include "app/korvessa2_0/stats/history/RunsUnderWay.h"
#include "support/RepositoryTestSupport.h"

namespace {

// The RUN_ID values of RUN_KEY.
std::vector<int> keyRows(Persistence& p)
{
    // Reads RUN_ID from every RUN_KEY row on its own connection. The result is sorted so tests can
    // compare it whatever order the rows come back in.
    DBConnection c(p);
    RWDBTable t = c.table("RUN_KEY");
    RWDBSelector s = c.selector();
    s << t["RUN_ID"];
    DBSelectorReader r = c.reader(s);
    std::vector<int> values;
    while (c.fetch(r) > 0)
        values.push_back(r["RUN_ID"].asInt());
    std::sort(values.begin(), values.end());
    return values;
}

// One column of the rows of table where RUN_ID is runId, as text ("NULL").
std::vector<std::string> column(Persistence& p, const std::string& table, const std::string& name, uint32_t runId)
{
    // NULL becomes the text "NULL" so tests can tell it apart from an empty string. There is one
    // entry per matching row, so an empty vector means no row.
    DBConnection c(p);
    RWDBTable t = c.table(table);
    RWDBSelector s = c.selector();
    s << t[name];
    s.where(t["RUN_ID"] == runId);
    DBSelectorReader r = c.reader(s);
    std::vector<std::string> values;
    while (c.fetch(r) > 0)
        values.push_back(r[name].isNull() ? "NULL" : r[name].asString());
    return values;
}

// PARAM_SUBID and byte count of each run-details row of one item.
std::vector<std::pair<int, size_t>> detailPieces(Persistence& p, const std::string& table, uint32_t runId, int paramId)
{
    // Returns only the piece sizes, ordered by PARAM_SUBID. In these tests long text is split into
    // 256-byte pieces: 257 bytes gives {0,256},{1,1}, and 300 gives {0,256},{1,44}.
    DBConnection c(p);
    RWDBTable t = c.table(table);
    RWDBSelector s = c.selector();
    s << t["PARAM_SUBID"] << t["STR_VAL"];
    s.where(t["RUN_ID"] == runId && t["PARAM_ID"] == paramId);
    s.orderBy(t["PARAM_SUBID"]);
    DBSelectorReader r = c.reader(s);
    std::vector<std::pair<int, size_t>> pieces;
    while (c.fetch(r) > 0)
        pieces.emplace_back(r["PARAM_SUBID"].asInt(), r["STR_VAL"].asString().size());
    return pieces;
}

// Same fixed day as the fixture's at, but takes only an hour.
RWDateTime at(int hour)
{
    return RWDateTime(2026, 3, 4, hour, 0, 0, 0);
}

// The stop is one hour after the start. No report name is set, so an insert stores RPT_FILE_NAME
// as NULL unless the test sets one.
QVJobRuns jobRun(const DBConnection& c, uint32_t runId, uint32_t jobId, int startHour)
{
    QVJobRuns run(c);
    run.setRunId(runId);
    run.setJobId(jobId);
    run.setStartDate(at(startHour));
    run.setStopDate(at(startHour + 1));
    run.setCancelled(false);
    return run;
}

// Job 3 and group 4 are fixed, so the latest-run lookup by job and group sees every group run
// these tests write.
QVGroupRuns groupRun(const DBConnection& c, uint32_t runId, uint32_t groupNum, int startHour)
{
    QVGroupRuns run(c);
    run.setRunId(runId);
    run.setGroupNum(groupNum);
    run.setJobId(3);
    run.setGroupId(4);
    run.setStartDate(at(startHour));
    run.setStopDate(at(startHour + 1));
    run.setCancelled(false);
    return run;
}

// A compare-pair run of job 3, group 4, pair 5 as run (runId, 1, 1).
QVComparePairRuns pairRun(const DBConnection& c, uint32_t runId, int startHour)
{
    QVComparePairRuns run(c);
    run.setRunId(runId);
    run.setGroupNum(1);
    run.setComparePairNum(1);
    run.setJobId(3);
    run.setGroupId(4);
    run.setComparePairId(5);
    run.setStartDate(at(startHour));
    run.setStopDate(at(startHour + 1));
    return run;
}

// Only the three run-key fields are set, which is what ExactRun loads and the OOS-name updates
// use.
QVComparePairRuns pairKey(const DBConnection& c, uint32_t runId)
{
    QVComparePairRuns run(c);
    run.setRunId(runId);
    run.setGroupNum(1);
    run.setComparePairNum(1);
    return run;
}

// Only the definition ids are set, which is what the latest-run, delta-base, remove(false) and
// forgetOOSFiles calls use.
QVComparePairRuns pairDefinition(const DBConnection& c)
{
    QVComparePairRuns run(c);
    run.setJobId(3);
    run.setGroupId(4);
    run.setComparePairId(5);
    return run;
}

bool addDelta(korvtest::TestRepository& repo, uint32_t runId, int partition, const char* side,
              uint64_t rowsProcessed = 0)
{
    // The group, pair and numbers (4, 5, 1, 1) match pairRun, so these delta rows belong to that
    // pair's runs. side is expected to be "S " or "T ".
    return repo.exec("INSERT INTO COMPARE_PAIR_DELTAS (RUN_ID, GROUP_ID, COMPARE_PAIR_ID, GROUP_NUM, "
                     "COMPARE_PAIR_NUM, PARTITION_NAME, SIDE, PARTITION_ID, ROWS_PROCESSED, "
                     "ROWS_SKIPPED, BLOCK_SKIPPED) VALUES (" +
                     std::to_string(runId) + ", 4, 5, 1, 1, 'p', '" + side + "', " + std::to_string(partition) + ", " +
                     std::to_string(rowsProcessed) + ", 0, 0)");
}

QVComparePairStats pairStats(const DBConnection& c, int32_t runId, int startHour)
{
    // Same keys and dates as pairRun, so a stats row lines up with the pair run of the same run
    // id.
    QVComparePairStats stats(c);
    stats.setRunId(runId);
    stats.setGroupNum(1);
    stats.setComparePairNum(1);
    stats.setJobId(3);
    stats.setGroupId(4);
    stats.setComparePairId(5);
    stats.setStartDate(at(startHour));
    stats.setStopDate(at(startHour + 1));
    return stats;
}

} // namespace

TEST_P(RunHistoryCases, RunIdsRiseInsideTheCallersTransaction)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    // A fresh repository holds one RUN_KEY row with value 0.
    ASSERT_EQ(keyRows(repo.persistence()), std::vector<int>{0});
    // Setting the row to 41 makes 42 the expected next id.
    ASSERT_TRUE(repo.exec("UPDATE RUN_KEY SET RUN_ID = 41"));
    DBConnection c(repo.persistence());
    {
        // The key uses the caller's connection, so its update joins the transaction: rolling back
        // brings the row back to 41, and committing leaves 42.
        DBTransaction t(c);
        QVRunKey key(c);
        ASSERT_EQ(key.next(), 0);
        EXPECT_EQ(key.getRunId(), 42);
        ASSERT_TRUE(t.rollback().isValid());
    }
    EXPECT_EQ(keyRows(repo.persistence()), std::vector<int>{41});
    {
        DBTransaction t(c);
        QVRunKey key(c);
        ASSERT_EQ(key.next(), 0);
        EXPECT_EQ(key.getRunId(), 42);
        ASSERT_TRUE(t.commit().isValid());
    }
    EXPECT_EQ(keyRows(repo.persistence()), std::vector<int>{42});

    // Several rows all rise; the id is one of them.
    ASSERT_TRUE(repo.exec("UPDATE RUN_KEY SET RUN_ID = 41"));
    ASSERT_TRUE(repo.exec("INSERT INTO RUN_KEY (RUN_ID) VALUES (7)"));
    QVRunKey two(c);
    ASSERT_EQ(two.next(), 0);
    EXPECT_TRUE(two.getRunId() == 42 || two.getRunId() == 8) << two.getRunId();
    EXPECT_EQ(keyRows(repo.persistence()), (std::vector<int>{8, 42}));

    ASSERT_TRUE(repo.exec("DELETE FROM RUN_KEY"));
    QVRunKey none(c);
    // With no RUN_KEY row, next answers 2 and leaves the run id at 0.
    EXPECT_EQ(none.next(), 2);
    EXPECT_EQ(none.getRunId(), 0);

    EXPECT_EQ(QVRunKey().next(), 1); // unconnected
}

TEST_P(RunHistoryCases, ConcurrentRunIdsAreDistinctAndConsecutive)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    std::vector<int> ids[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        // Each thread takes 50 ids, each on its own connection and committed transaction. If a
        // step fails, the thread returns early and its vector is short, which the size assertion
        // below catches.
        threads.emplace_back([&repo, &ids, i]() {
            for (int n = 0; n < 50; ++n) {
                DBConnection c(repo.persistence());
                DBTransaction t(c);
                QVRunKey key(c);
                if (key.next() != 0)
                    return;
                if (!t.commit().isValid())
                    return;
                ids[i].push_back(key.getRunId());
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::vector<int> all(ids[0]);
    all.insert(all.end(), ids[1].begin(), ids[1].end());
    std::sort(all.begin(), all.end());
    // Starting from 0, the 100 ids must be exactly 1 to 100, with no id given twice and none
    // skipped, and the row must end at 100.
    ASSERT_EQ(all.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(all[i], i + 1);
    EXPECT_EQ(keyRows(repo.persistence()), std::vector<int>{100});
}

TEST_P(RunHistoryCases, JobRunReportNamesUpToTwoHundredFiftySixBytesStayInTheRow)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // 256 bytes is the largest report name kept in the row. 257 bytes moves the whole name into
    // detail rows and leaves the column NULL.
    const std::string fits(256, 'r'), tooLong(257, 'l');
    QVJobRuns first = jobRun(c, 1, 9, 10);
    first.setRptFileName(fits);
    ASSERT_EQ(first.insert(), 0);
    EXPECT_EQ(column(repo.persistence(), "JOB_RUNS", "RPT_FILE_NAME", 1), std::vector<std::string>{fits});
    EXPECT_TRUE(detailPieces(repo.persistence(), "JOB_RUN_DETAILS", 1, 1454).empty());

    QVJobRuns second = jobRun(c, 2, 9, 11);
    second.setRptFileName(tooLong);
    ASSERT_EQ(second.insert(), 0);
    EXPECT_EQ(column(repo.persistence(), "JOB_RUNS", "RPT_FILE_NAME", 2), std::vector<std::string>{"NULL"});
    EXPECT_EQ(detailPieces(repo.persistence(), "JOB_RUN_DETAILS", 2, 1454),
              (std::vector<std::pair<int, size_t>>{{0, 256}, {1, 1}}));
    // load(true) finds the run by its run id and puts the split name back together from its
    // pieces.
    QVJobRuns loaded(c);
    loaded.setRunId(2);
    ASSERT_EQ(loaded.load(true), 0);
    EXPECT_EQ(loaded.getRptFileName(), tooLong);
    EXPECT_EQ(loaded.getJobId(), 9u);
    EXPECT_EQ(loaded.getStartDate(), at(11));
    EXPECT_EQ(loaded.getStopDate(), at(12));

    QVJobRuns empty = jobRun(c, 3, 9, 12);
    ASSERT_EQ(empty.insert(), 0);
    EXPECT_EQ(column(repo.persistence(), "JOB_RUNS", "RPT_FILE_NAME", 3), std::vector<std::string>{"NULL"});
}

TEST_P(RunHistoryCases, JobRunKeysAndConnection)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // A key field of 0: status 2 and no statement.
    korvtest::setSqlTrace(true);
    const size_t mark = korvtest::logMark();
    // noRun has run id 0 and noJob has job id 0. Each operation is refused with 2 whichever key it
    // looks up by.
    QVJobRuns noRun = jobRun(c, 0, 9, 10);
    QVJobRuns noJob = jobRun(c, 5, 0, 10);
    EXPECT_EQ(noRun.insert(), 2);
    EXPECT_EQ(noJob.insert(), 2);
    EXPECT_EQ(noRun.load(true), 2);
    EXPECT_EQ(noJob.load(false), 2);
    EXPECT_EQ(noRun.remove(true), 2);
    EXPECT_EQ(noJob.remove(false), 2);
    korvtest::setSqlTrace(false);
    for (const std::string& line : korvtest::logSince(mark))
        EXPECT_EQ(line.find("SQL TRACE"), std::string::npos) << line;

    // With valid keys but no connection, every operation answers 1.
    QVJobRuns unconnected;
    unconnected.setRunId(5);
    unconnected.setJobId(9);
    EXPECT_EQ(unconnected.insert(), 1);
    EXPECT_EQ(unconnected.load(true), 1);
    EXPECT_EQ(unconnected.remove(true), 1);
}

TEST_P(RunHistoryCases, JobRunStatusLatestRunAndRemove)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // Run 7 has the higher id but the earlier start, which shows that the latest run is chosen by
    // start date, not by id.
    QVJobRuns older = jobRun(c, 7, 9, 10); // higher run id, earlier start
    older.setCancelled(true);
    older.setNumComparePairs(3);
    older.setNumComparePairsCancelled(1);
    ASSERT_EQ(older.insert(), 0);
    QVJobRuns later = jobRun(c, 5, 9, 11);
    later.setNumComparePairs(4);
    later.setNumComparePairsErrors(1);
    later.setNumComparePairsOOS(2);
    later.setNumComparePairsNoOOS(1);
    later.setRptFileName("job.rpt");
    ASSERT_EQ(later.insert(), 0);
    ASSERT_EQ(jobRun(c, 8, 10, 12).insert(), 0); // another job
    // A cancelled run is stored as "C " and a finished one as "F ".
    EXPECT_EQ(column(repo.persistence(), "JOB_RUNS", "STATUS", 7), std::vector<std::string>{"C "});
    EXPECT_EQ(column(repo.persistence(), "JOB_RUNS", "STATUS", 5), std::vector<std::string>{"F "});

    QVJobRuns byRun(c);
    byRun.setRunId(7);
    ASSERT_EQ(byRun.load(true), 0);
    EXPECT_TRUE(byRun.isCancelled());
    EXPECT_EQ(byRun.getNumComparePairsCancelled(), 1);

    // load(false) finds the latest run of the job id. The cancel flag set beforehand is
    // overwritten by what was stored (false for run 5).
    QVJobRuns latest(c);
    latest.setJobId(9);
    latest.setCancelled(true);
    ASSERT_EQ(latest.load(false), 0);
    EXPECT_EQ(latest.getRunId(), 5u);
    EXPECT_FALSE(latest.isCancelled());
    EXPECT_EQ(latest.getNumComparePairs(), 4);
    EXPECT_EQ(latest.getNumComparePairsErrors(), 1);
    EXPECT_EQ(latest.getNumComparePairsOOS(), 2);
    EXPECT_EQ(latest.getNumComparePairsNoOOS(), 1);
    EXPECT_EQ(latest.getRptFileName(), "job.rpt");

    QVJobRuns unknown(c);
    unknown.setRunId(99);
    unknown.setNumComparePairs(6);
    // An unknown run answers 3 and leaves every field as it was, including the unrelated counter.
    EXPECT_EQ(unknown.load(true), 3);
    EXPECT_EQ(unknown.getRunId(), 99u);
    EXPECT_EQ(unknown.getNumComparePairs(), 6);

    QVJobRuns job(c);
    job.setJobId(9);
    // remove(false) deletes every run of job 9 (runs 5 and 7) and leaves job 10's run 8.
    ASSERT_EQ(job.remove(false), 0);
    EXPECT_TRUE(column(repo.persistence(), "JOB_RUNS", "RUN_ID", 5).empty());
    EXPECT_TRUE(column(repo.persistence(), "JOB_RUNS", "RUN_ID", 7).empty());
    EXPECT_EQ(column(repo.persistence(), "JOB_RUNS", "RUN_ID", 8).size(), 1u);

    // A read that fails is a failure, not "no such run".
    ASSERT_TRUE(repo.exec("DROP TABLE JOB_RUNS"));
    DBConnection lost(repo.persistence());
    QVJobRuns failed(lost);
    failed.setRunId(8);
    // The run id is set, so the statement runs and fails, giving 1. load(false) then answers 2
    // because the job id is still 0, and that check comes before any statement. With job 10 set,
    // the failing statement gives 1 again.
    EXPECT_EQ(failed.load(true), 1);
    EXPECT_EQ(failed.load(false), 2);
    failed.setJobId(10);
    EXPECT_EQ(failed.load(false), 1);
}

// A run left under way by a server that ended is recorded at the next start
// as a cancelled job run that began when it began and stopped at the restart.
TEST_P(RunHistoryCases, ARunLeftUnderWayStopsAtTheRestart)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // The test expects the 3 given here to come back as the job run's cancelled-pair count once
    // the run is recorded as interrupted.
    ASSERT_TRUE(RunsUnderWay::mark(c, 5, 9, at(10), 3));
    std::vector<RunsUnderWay::Interrupted> found;
    // The restart time at 14:00 becomes the stop date of the recorded run, and the one interrupted
    // run is reported in found.
    ASSERT_TRUE(RunsUnderWay::recordInterrupted(c, at(14), found));
    ASSERT_EQ(found.size(), 1u);
    QVJobRuns run(c);
    run.setRunId(5);
    ASSERT_EQ(run.load(true), 0);
    EXPECT_EQ(run.getStartDate(), at(10));
    EXPECT_EQ(run.getStopDate(), at(14));
    EXPECT_TRUE(run.isCancelled());
    EXPECT_EQ(run.getNumComparePairsCancelled(), 3);
}

// Whether the table of runs under way can be used is asked outside any
// transaction and without a failed statement in the log: a repository that
// lacks it answers false and says so once however often it is asked; one
// whose run tables cannot be read at all is not taken for one without it.
TEST_P(RunHistoryCases, AMissingTableOfRunsUnderWayIsToldOnce)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    LogCapture log;
    EXPECT_TRUE(RunsUnderWay::tableReady(repo.persistence()));
    ASSERT_TRUE(repo.exec("DROP TABLE RUNS_UNDER_WAY"));
    // The second call also answers false, and the log count below shows the message was written
    // only once across both calls.
    EXPECT_FALSE(RunsUnderWay::tableReady(repo.persistence()));
    EXPECT_FALSE(RunsUnderWay::tableReady(repo.persistence()));
    EXPECT_EQ(log.count("The table RUNS_UNDER_WAY is missing"), 1u) << log.text();
    EXPECT_FALSE(log.contains("SQL Failed")) << log.text();
    ASSERT_TRUE(repo.exec("DROP TABLE JOB_RUNS"));
    EXPECT_TRUE(RunsUnderWay::tableReady(repo.persistence()));
}

TEST_P(RunHistoryCases, GroupRuns)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    const std::string tooLong(300, 'g');
    // 300 bytes goes into pieces of 256 and 44 bytes, and load puts it back together in full.
    QVGroupRuns first = groupRun(c, 1, 2, 10);
    first.setRptFileName(tooLong);
    first.setCancelled(true);
    ASSERT_EQ(first.insert(), 0);
    EXPECT_EQ(column(repo.persistence(), "GROUP_RUNS", "RPT_FILE_NAME", 1), std::vector<std::string>{"NULL"});
    EXPECT_EQ(detailPieces(repo.persistence(), "GROUP_RUN_DETAILS", 1, 1513),
              (std::vector<std::pair<int, size_t>>{{0, 256}, {1, 44}}));
    QVGroupRuns loaded(c);
    loaded.setRunId(1);
    loaded.setGroupNum(2);
    ASSERT_EQ(loaded.load(true), 0);
    EXPECT_EQ(loaded.getRptFileName(), tooLong);
    EXPECT_TRUE(loaded.isCancelled());
    EXPECT_EQ(loaded.getGroupId(), 4u);

    // Dates never set are NULL.
    QVGroupRuns undated(c);
    undated.setRunId(2);
    undated.setGroupNum(1);
    undated.setJobId(3);
    undated.setGroupId(4);
    ASSERT_EQ(undated.insert(), 0);
    EXPECT_EQ(column(repo.persistence(), "GROUP_RUNS", "START_DATE", 2), std::vector<std::string>{"NULL"});
    EXPECT_EQ(column(repo.persistence(), "GROUP_RUNS", "STOP_DATE", 2), std::vector<std::string>{"NULL"});

    ASSERT_EQ(groupRun(c, 3, 1, 12).insert(), 0);
    // Run 3 (12:00) is the latest for job 3, group 4. Run 1 starts at 10:00 and run 2 has no
    // start.
    QVGroupRuns latest(c);
    latest.setJobId(3);
    latest.setGroupId(4);
    ASSERT_EQ(latest.load(false), 0);
    EXPECT_EQ(latest.getRunId(), 3u);
    EXPECT_EQ(latest.getStartDate(), at(12));

    QVGroupRuns zero(c);
    zero.setRunId(1);
    // A group number of 0 is refused with 2 for both load and insert.
    EXPECT_EQ(zero.load(true), 2); // group number 0
    EXPECT_EQ(zero.insert(), 2);
    QVGroupRuns one(c);
    one.setRunId(1);
    one.setGroupNum(2);
    // remove(true) deletes the single row matching run id and group number.
    ASSERT_EQ(one.remove(true), 0);
    EXPECT_TRUE(column(repo.persistence(), "GROUP_RUNS", "RUN_ID", 1).empty());
}

TEST_P(RunHistoryCases, ComparePairRunRoundTripAndLongNames)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // big is 2^63 + 5, which does not fit a signed 64-bit value. over32 is 4294967297, one above
    // 2^32.
    const uint64_t big = (uint64_t{1} << 63) + 5, over32 = (uint64_t{1} << 32) + 1;
    QVComparePairRuns run = pairRun(c, 1, 10);
    run.setNumRowsCompared(big);
    run.setNumRowsOOS(7);
    run.setNumErrors(over32);
    run.setNumInserts(1);
    run.setNumDeletes(2);
    run.setNumUpdates(3);
    run.setRptFileName(std::string(256, 'r'));
    run.setOOSFileName(std::string(257, 'o'));
    run.setOOSXMLDirectory(std::string(257, 'd'));
    run.setOOSXMLFileName(std::string(300, 'x'));
    run.setCancelled(true);
    run.setDeltaRunId(9);
    ASSERT_EQ(run.insert(), 0);
    Persistence& p = repo.persistence();
    // The report name at 256 bytes and the 300-byte OOS XML file name stay in the row. The
    // 257-byte OOS file name and directory are stored as NULL, with their text in two pieces each.
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "RPT_FILE_NAME", 1)[0].size(), 256u);
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOS_FILE_NAME", 1), std::vector<std::string>{"NULL"});
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOSXML_DIRECTORY", 1), std::vector<std::string>{"NULL"});
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOSXML_FILE_NAME", 1)[0].size(), 300u);
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "STATUS", 1), std::vector<std::string>{"C "});
    EXPECT_TRUE(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1677).empty());
    EXPECT_EQ(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1678),
              (std::vector<std::pair<int, size_t>>{{0, 256}, {1, 1}}));
    EXPECT_EQ(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1679),
              (std::vector<std::pair<int, size_t>>{{0, 256}, {1, 1}}));
    // Two partitions times two sides makes four delta rows for run 1.
    for (int partition = 0; partition < 2; ++partition)
        for (const char* side : {"S ", "T "})
            ASSERT_TRUE(addDelta(repo, 1, partition, side));

    QVComparePairRuns loaded = pairKey(c, 1);
    ASSERT_EQ(loaded.load(QVComparePairRuns::ExactRun), 0);
    EXPECT_EQ(loaded.getJobId(), 3u);
    EXPECT_EQ(loaded.getGroupId(), 4u);
    EXPECT_EQ(loaded.getComparePairId(), 5u);
    EXPECT_EQ(loaded.getStartDate(), at(10));
    EXPECT_EQ(loaded.getStopDate(), at(11));
    EXPECT_EQ(loaded.getNumRowsCompared(), big);
    EXPECT_EQ(loaded.getNumRowsOOS(), 7u);
    EXPECT_EQ(loaded.getNumErrors(), over32);
    EXPECT_EQ(loaded.getRptFileName(), std::string(256, 'r'));
    EXPECT_EQ(loaded.getOOSFileName(), std::string(257, 'o'));
    EXPECT_EQ(loaded.getOOSXMLDirectory(), std::string(257, 'd'));
    EXPECT_EQ(loaded.getOOSXMLFileName(), std::string(300, 'x'));
    EXPECT_TRUE(loaded.isCancelled());
    EXPECT_TRUE(loaded.hasDeltas()); // four delta rows, one run
    // Not read by load: they keep their values.
    EXPECT_EQ(loaded.getNumInserts(), 0u);
    EXPECT_EQ(loaded.getDeltaRunId(), 0u);
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "DELTA_RUN_ID", 1), std::vector<std::string>{"9"});
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "NUM_UPDATES", 1), std::vector<std::string>{"3"});

    QVComparePairRuns zero = pairRun(c, 2, 12);
    zero.setComparePairId(0);
    // A pair id of 0 is refused with 2 before any insert is made.
    EXPECT_EQ(zero.insert(), 2);
    QVComparePairRuns unconnected;
    unconnected.setRunId(1);
    unconnected.setGroupNum(1);
    unconnected.setComparePairNum(1);
    EXPECT_EQ(unconnected.load(QVComparePairRuns::ExactRun), 1);
}

TEST_P(RunHistoryCases, ComparePairLatestRunAndDeltaBase)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    QVComparePairRuns none = pairDefinition(c);
    // With no runs of the definition, LatestRun answers 3.
    EXPECT_EQ(none.load(QVComparePairRuns::LatestRun), 3);

    // Latest first: cancelled (13), with out-of-sync rows (12), in sync
    // without delta rows (11).
    QVComparePairRuns cancelled = pairRun(c, 4, 13);
    cancelled.setCancelled(true);
    QVComparePairRuns outOfSync = pairRun(c, 3, 12);
    outOfSync.setNumRowsOOS(2);
    QVComparePairRuns inSync = pairRun(c, 2, 11);
    for (QVComparePairRuns* r : {&cancelled, &outOfSync, &inSync})
        ASSERT_EQ(r->insert(), 0);
    for (uint32_t run : {2u, 3u, 4u})
        ASSERT_EQ(pairStats(c, int32_t(run), 0).insert(), 0);
    ASSERT_TRUE(addDelta(repo, 3, 0, "S "));
    ASSERT_TRUE(addDelta(repo, 3, 0, "T "));

    QVComparePairRuns latest = pairDefinition(c);
    // LatestRun takes the latest start even when that run is cancelled. Run 4 has no delta rows of
    // its own, so hasDeltas is false.
    ASSERT_EQ(latest.load(QVComparePairRuns::LatestRun), 0);
    EXPECT_EQ(latest.getRunId(), 4u);
    EXPECT_FALSE(latest.hasDeltas());
    EXPECT_EQ(latest.deltaBaseProblem(), "was cancelled");

    // No run shows it compared, as equal, every row its agents read.
    QVComparePairRuns base = pairDefinition(c);
    // Run 4 was cancelled, run 3 found two out-of-sync rows, and run 2 has no delta rows, so no
    // run qualifies and the answer is 3.
    EXPECT_EQ(base.load(QVComparePairRuns::LatestDeltaBase), 3);
}

// Each run that follows is the latest, and is taken as the base (or what
// keeps it from being one is named) as the repository recorded it; a run that
// cannot be one leaves the latest that could.
TEST_P(RunHistoryCases, ComparePairDeltaBaseCoversEveryRowItsAgentsRead)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // kNone leaves out the stats row or the delta rows of one side, to produce the "has no …"
    // problems.
    const int kNone = -1;
    const struct {
        const char* name;
        uint64_t compared, outOfSync, errors;
        bool cancelled;
        int confirmed, sourceRead, targetRead; // kNone: no such record
        std::string problem;
    } cases[] = {
        {"in sync", 50, 0, 0, false, 0, 50, 50, ""},
        {"cancelled", 50, 0, 0, true, 0, 50, 50, "was cancelled"},
        {"errors", 50, 0, 2, false, 0, 50, 50, "ended with 2 errors"},
        {"out of sync", 50, 3, 0, false, 3, 50, 50, "found 3 out-of-sync rows"},
        {"in sync when confirmed", 50, 0, 0, false, 40, 50, 50,
         "found 40 rows out of sync that were in sync when confirmed"},
        {"row limit", 100, 0, 0, false, 0, 1000, 1000,
         "compared 100 rows of the 1000 source and 1000 target rows its agents read"},
        {"one side read further", 50, 0, 0, false, 0, 50, 60,
         "compared 50 rows of the 50 source and 60 target rows its agents read"},
        {"no statistics", 50, 0, 0, false, kNone, 50, 50, "has no statistics"},
        {"no target records", 50, 0, 0, false, 0, 50, kNone, "has no delta records of its target"},
        {"every row left out", 0, 0, 0, false, 0, 0, 0, ""},
        {"in sync again", 70, 0, 0, false, 0, 70, 70, ""},
    };
    // lastBase holds the latest run whose problem is empty. It is 1 after the first case, stays 1
    // through run 9, then becomes 10 and finally 11.
    uint32_t runId = 0, lastBase = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ++runId;
        // Run n starts at hour n, so each new run is the latest of the definition.
        QVComparePairRuns run = pairRun(c, runId, int(runId));
        run.setNumRowsCompared(k.compared);
        run.setNumRowsOOS(k.outOfSync);
        run.setNumErrors(k.errors);
        run.setCancelled(k.cancelled);
        ASSERT_EQ(run.insert(), 0);
        if (k.confirmed != kNone) {
            QVComparePairStats stats = pairStats(c, int32_t(runId), int(runId));
            // The COOS total row count plays the part of the confirmed out-of-sync rows. Example:
            // in the "in sync when confirmed" case it is 40 while NUM_ROWS_OOS is 0, which gives
            // the "found 40 rows out of sync…" problem.
            stats.setCoosTotalRows(uint64_t(k.confirmed));
            ASSERT_EQ(stats.insert(), 0);
        }
        // The source in two partitions, whose rows add up.
        if (k.sourceRead != kNone) {
            // The second partition gets the remainder, so the two add back to sourceRead even when
            // it is odd. For example, 1000 becomes 500 and 500.
            ASSERT_TRUE(addDelta(repo, runId, 0, "S ", uint64_t(k.sourceRead / 2)));
            ASSERT_TRUE(addDelta(repo, runId, 1, "S ", uint64_t(k.sourceRead - k.sourceRead / 2)));
        }
        if (k.targetRead != kNone) {
            ASSERT_TRUE(addDelta(repo, runId, 0, "T ", uint64_t(k.targetRead)));
        }

        QVComparePairRuns exact = pairKey(c, runId);
        ASSERT_EQ(exact.load(QVComparePairRuns::ExactRun), 0);
        EXPECT_TRUE(exact.hasDeltas());
        EXPECT_EQ(exact.deltaBaseProblem(), k.problem);
        if (k.problem.empty())
            lastBase = runId;
        QVComparePairRuns base = pairDefinition(c);
        // Even when the latest run has a problem, LatestDeltaBase still answers 0 with the last
        // qualifying run, and that run's problem is empty.
        ASSERT_EQ(base.load(QVComparePairRuns::LatestDeltaBase), 0);
        EXPECT_EQ(base.getRunId(), lastBase);
        EXPECT_EQ(base.deltaBaseProblem(), "");
    }

    // Two runs of the same start date, one of them stopped at its row limit:
    // the other is the base, whichever of the two the repository lists first.
    const auto sameStart = [&](uint32_t first, uint32_t second, bool firstLimited, int hour) {
        for (uint32_t id : {first, second}) {
            QVComparePairRuns run = pairRun(c, id, hour);
            // The limited run compares 10 of the 70 rows read on each side. Example: when
            // firstLimited is true, first gets 10 and second gets 70, so second is the base.
            run.setNumRowsCompared((id == first) == firstLimited ? 10 : 70);
            ASSERT_EQ(run.insert(), 0);
            ASSERT_EQ(pairStats(c, int32_t(id), hour).insert(), 0);
            ASSERT_TRUE(addDelta(repo, id, 0, "S ", 70));
            ASSERT_TRUE(addDelta(repo, id, 0, "T ", 70));
        }
        QVComparePairRuns base = pairDefinition(c);
        ASSERT_EQ(base.load(QVComparePairRuns::LatestDeltaBase), 0);
        EXPECT_EQ(base.getRunId(), firstLimited ? second : first);
    };
    // Runs 12 and 13 start at 20:00 with the first one limited. Runs 14 and 15 start at 21:00 with
    // the second one limited.
    sameStart(runId + 1, runId + 2, true, 20);
    sameStart(runId + 3, runId + 4, false, 21);

    QVComparePairRuns all = pairDefinition(c);
    // remove(false) deletes every run of the definition; run 4 is checked as a sample.
    ASSERT_EQ(all.remove(false), 0);
    EXPECT_TRUE(column(repo.persistence(), "COMPARE_PAIR_RUNS", "RUN_ID", 4).empty());
}

TEST_P(RunHistoryCases, ComparePairOutOfSyncNames)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    Persistence& p = repo.persistence();
    ASSERT_EQ(pairRun(c, 1, 10).insert(), 0);

    QVComparePairRuns xml = pairKey(c, 1);
    xml.setOOSXMLDirectory(std::string(300, 'a'));
    xml.setOOSXMLFileName("f.oosxml");
    // The 300-byte directory is stored as NULL with pieces of 256 and 44 bytes. Writing 400 bytes
    // next replaces those pieces, and the load shows the full 400.
    ASSERT_EQ(xml.updateOOSXMLFile(), 0);
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOSXML_DIRECTORY", 1), std::vector<std::string>{"NULL"});
    EXPECT_EQ(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1679),
              (std::vector<std::pair<int, size_t>>{{0, 256}, {1, 44}}));
    xml.setOOSXMLDirectory(std::string(400, 'b'));
    ASSERT_EQ(xml.updateOOSXMLFile(), 0);
    QVComparePairRuns loaded = pairKey(c, 1);
    ASSERT_EQ(loaded.load(QVComparePairRuns::ExactRun), 0);
    EXPECT_EQ(loaded.getOOSXMLDirectory(), std::string(400, 'b'));
    xml.setOOSXMLDirectory("");
    xml.setOOSXMLFileName("");
    // Empty names store NULL in both columns and delete the pieces; loading then gives an empty
    // string.
    ASSERT_EQ(xml.updateOOSXMLFile(), 0);
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOSXML_DIRECTORY", 1), std::vector<std::string>{"NULL"});
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOSXML_FILE_NAME", 1), std::vector<std::string>{"NULL"});
    EXPECT_TRUE(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1679).empty());
    QVComparePairRuns cleared = pairKey(c, 1);
    ASSERT_EQ(cleared.load(QVComparePairRuns::ExactRun), 0);
    EXPECT_EQ(cleared.getOOSXMLDirectory(), "");

    QVComparePairRuns oos = pairKey(c, 1);
    oos.setOOSFileName(std::string(300, 'o'));
    ASSERT_EQ(oos.updateOOSFile(), 0);
    EXPECT_EQ(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1678).size(), 2u);
    oos.setOOSFileName("");
    ASSERT_EQ(oos.updateOOSFile(), 0);
    EXPECT_EQ(column(p, "COMPARE_PAIR_RUNS", "OOS_FILE_NAME", 1), std::vector<std::string>{"NULL"});
    EXPECT_TRUE(detailPieces(p, "COMPARE_PAIR_RUN_DETAILS", 1, 1678).empty());
    // A run id of 0 is refused with 2.
    EXPECT_EQ(pairRun(c, 0, 10).updateOOSFile(), 2);

    // Names by start: A, none, B.
    QVComparePairRuns a = pairRun(c, 2, 11), b = pairRun(c, 4, 13);
    a.setOOSFileName("A");
    b.setOOSFileName("B");
    // Runs are inserted out of start order. forgetOOSFiles appends OOS names in start order (A at
    // 11:00, B at 13:00), skips run 3, which has no name, and keeps the "X" already in the list.
    ASSERT_EQ(b.insert(), 0);
    ASSERT_EQ(a.insert(), 0);
    ASSERT_EQ(pairRun(c, 3, 12).insert(), 0);
    std::list<std::string> names{"X"};
    ASSERT_EQ(pairDefinition(c).forgetOOSFiles(names), 0);
    EXPECT_EQ(names, (std::list<std::string>{"X", "A", "B"}));
    QVComparePairRuns other = pairDefinition(c);
    other.setComparePairId(6);
    std::list<std::string> untouched{"X"};
    // A definition with no runs answers 3 and leaves the list unchanged.
    EXPECT_EQ(other.forgetOOSFiles(untouched), 3);
    EXPECT_EQ(untouched, std::list<std::string>{"X"});
}

TEST_P(RunHistoryCases, ComparePairStatistics)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    Persistence& p = repo.persistence();
    ASSERT_EQ(pairStats(c, 1, 10).insert(), 0);
    // Phase times that were never set are stored as NULL, and a rate that was never set is stored
    // as 0.
    for (const char* phase :
         {"NSORT_SRC_START_TIME", "NSORT_SRC_STOP_TIME", "NSORT_TARG_START_TIME", "NSORT_TARG_STOP_TIME",
          "INITCMP_START_TIME", "INITCMP_STOP_TIME", "COOS_START_TIME", "COOS_STOP_TIME"})
        EXPECT_EQ(column(p, "COMPARE_PAIR_STATS", phase, 1), std::vector<std::string>{"NULL"}) << phase;
    EXPECT_EQ(column(p, "COMPARE_PAIR_STATS", "COOS_ROWS_SEC", 1), std::vector<std::string>{"0"});

    QVComparePairStats fast = pairStats(c, 2, 11);
    fast.setInitCmpRowsSec(5000000000ULL);
    fast.setNSortSrcTotalRows(uint64_t{1} << 40);
    fast.setCoosStopTime(at(12));
    ASSERT_EQ(fast.insert(), 0);
    QVComparePairStats loaded(c);
    loaded.setRunId(2);
    loaded.setGroupNum(1);
    loaded.setComparePairNum(1);
    // Here load(false) finds the row by the three run-key fields.
    ASSERT_EQ(loaded.load(false), 0);
    EXPECT_EQ(loaded.getInitCmpRowsSec(), 5000000000ULL);
    EXPECT_EQ(loaded.getNSortSrcTotalRows(), uint64_t{1} << 40);
    EXPECT_EQ(loaded.getCoosStopTime(), at(12));
    EXPECT_EQ(loaded.getJobId(), 3);
    EXPECT_EQ(loaded.getStartDate(), at(11));

    QVComparePairStats byDefinition(c);
    byDefinition.setJobId(3);
    byDefinition.setGroupId(4);
    byDefinition.setComparePairId(5);
    // load(true) finds a row by the definition ids. Either of the two runs is accepted, so which
    // one is returned is not pinned down.
    ASSERT_EQ(byDefinition.load(true), 0);
    const int32_t run = byDefinition.getRunId();
    ASSERT_TRUE(run == 1 || run == 2) << run;
    EXPECT_EQ(byDefinition.getStartDate(), at(run == 1 ? 10 : 11));
    EXPECT_EQ(byDefinition.getInitCmpRowsSec(), run == 1 ? 0 : 5000000000ULL);

    QVComparePairStats missing(c);
    missing.setJobId(3);
    missing.setGroupId(4);
    missing.setComparePairId(6);
    missing.setCoosRowsSec(17);
    // Unlike the run records, a definition with no statistics answers 0. The run id stays 0 and
    // the preset rate keeps its value.
    EXPECT_EQ(missing.load(true), 0);
    EXPECT_EQ(missing.getRunId(), 0);
    EXPECT_EQ(missing.getCoosRowsSec(), 17u);

    QVComparePairStats zero = pairStats(c, 0, 10);
    EXPECT_EQ(zero.insert(), 2);
    // remove(false) with the run key deletes only run 2's row and leaves run 1's.
    ASSERT_EQ(loaded.remove(false), 0);
    EXPECT_TRUE(column(p, "COMPARE_PAIR_STATS", "RUN_ID", 2).empty());
    EXPECT_EQ(column(p, "COMPARE_PAIR_STATS", "RUN_ID", 1).size(), 1u);
}

TEST_P(RunHistoryCases, OneRunsHistoryInOneTransaction)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    Persistence& p = repo.persistence();
    const size_t mark = korvtest::logMark();
    {
        DBConnection c(p);
        DBTransaction t(c);
        QVJobRuns job = jobRun(c, 5, 3, 10);
        ASSERT_EQ(job.insert(), 0);
        QVGroupRuns group = groupRun(c, 5, 1, 10);
        ASSERT_EQ(group.insert(), 0);
        ASSERT_EQ(pairRun(c, 5, 10).insert(), 0);
        ASSERT_EQ(pairStats(c, 5, 10).insert(), 0);
        // The second pair reuses the first one's run key.
        EXPECT_EQ(pairRun(c, 5, 10).insert(), 1);
        EXPECT_FALSE(t.commit().isValid());
    }
    EXPECT_TRUE(korvtest::logContains(mark, "Attempting to commit a rolled back transaction"));
    for (const char* table : {"JOB_RUNS", "GROUP_RUNS", "COMPARE_PAIR_RUNS", "COMPARE_PAIR_STATS"})
        EXPECT_TRUE(column(p, table, "RUN_ID", 5).empty()) << table;

    ASSERT_TRUE(repo.exec("DROP TABLE COMPARE_PAIR_DELTAS"));
    DBConnection c(p);
    ASSERT_EQ(pairRun(c, 6, 10).insert(), 0);
    const size_t failed = korvtest::logMark();
    // LatestRun also reads the delta rows, so once that table is dropped it answers 1. The failure
    // leaves a log line that begins with "SQL Failed".
    EXPECT_EQ(pairDefinition(c).load(QVComparePairRuns::LatestRun), 1);
    bool logged = false;
    for (const std::string& line : korvtest::logSince(failed))
        logged = logged || line.rfind("SQL Failed", 0) == 0;
    EXPECT_TRUE(logged);
}
