// Finished runs as the wire's finished-statistics items: which fields each
// level carries, the status rules, and performance rows.
#include <gtest/gtest.h>

#include "app/korvessa2_0/service/stats/FinishedStats.h"
#include "app/korvessa2_0/soap/ServiceSoapMode.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "soapH.h"

namespace {

// Owns one gSOAP context for a test. Its destructor runs soap_destroy, soap_end and soap_free in
// that order, which frees managed objects, then temporary data, then the context. The strings and
// times that the converters allocate in the context therefore stay readable until the test
// returns.
class SoapContext {
public:
    SoapContext() : soap_(soap_new1(kServiceSoapMode)) { }
    ~SoapContext()
    {
        soap_destroy(soap_);
        soap_end(soap_);
        soap_free(soap_);
    }
    struct soap* get() { return soap_; }

private:
    struct soap* soap_;
};

// The base is 1700000000000 ms. 1700000000 s leaves a remainder of 20 when divided by 60, so at(s)
// falls on second 20 + s of its minute while s stays below 40. For example, at(10) gives tm_sec 30
// and at(12) gives 32.
RWDateTime at(int64_t seconds)
{
    return RWDateTime::fromMilliseconds(1700000000000 + seconds * 1000);
}

// Builds a run at level 0, 1 or 2. Group and compare pair numbers are set only for the levels that
// have them, but every name, id and time is filled in, so the tests can see which of them each
// level drops. The times nest: the job spans at(-2) to at(12), the parent spans at(-1) to at(11),
// and the run itself spans at(0) to at(10).
QVFinishedRun run(int level)
{
    QVFinishedRun r;
    r.setType(level);
    r.setRunId(7);
    r.setGroupNum(level >= 1 ? 1 : 0);
    r.setComparePairNum(level == 2 ? 2 : 0);
    r.setJobId(1);
    r.setJobName("J");
    r.setGroupId(5);
    r.setGroupName("G1");
    r.setComparePairId(9);
    r.setComparePairName("p1");
    r.setCancelled(0);
    r.setStartDate(at(0));
    r.setStopDate(at(10));
    r.setParentStartDate(at(-1));
    r.setParentStopDate(at(11));
    r.setJobStartDate(at(-2));
    r.setJobStopDate(at(12));
    return r;
}

// Each row gives level, errors, cancelled, out-of-sync count and the expected status. The rows set
// errors, cancelled and out-of-sync in turn, and the expected status changes in that order: any
// row with errors gives 2, cancelled without errors gives 3, out-of-sync alone gives 1, and all
// zero gives 0. Level 2 sets the pair's own counters, while the other levels set the per-pair
// totals. The last row shows that a cancelled count of 2 also yields 3.
TEST(FinishedStats, StatusRulesInTheirOrder)
{
    const struct {
        int level;
        int errors, cancelled, oos;
        int status;
    } cases[] = {
        {2, 1, 1, 1, 2}, {2, 0, 1, 1, 3}, {2, 0, 0, 1, 1}, {2, 0, 0, 0, 0}, {0, 1, 1, 1, 2},
        {0, 0, 1, 1, 3}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 0}, {1, 0, 2, 0, 3},
    };
    for (const auto& c : cases) {
        QVFinishedRun r = run(c.level);
        if (c.level == 2) {
            r.setNumErrors(c.errors);
            r.setCancelled(c.cancelled);
            r.setNumRowsOOS(c.oos);
        } else {
            r.setNumComparePairsErrors(c.errors);
            r.setNumComparePairsCancelled(c.cancelled);
            r.setNumComparePairsOOS(c.oos);
        }
        EXPECT_EQ(finishedStatusOf(r), c.status) << c.level << " " << c.errors << c.cancelled << c.oos;
    }
}

TEST(FinishedStats, EachLevelCarriesItsOwnFields)
{
    SoapContext soap;
    QVFinishedRun job = run(0);
    job.setNumComparePairs(2);
    job.setNumComparePairsOOS(1);
    job.setNumComparePairsNoOOS(1);
    job.setRptFileName("/data/rpt/J.rpt");
    QVFinishedRun group = run(1);
    QVFinishedRun pair = run(2);
    pair.setNumRowsCompared(10005);
    pair.setNumRowsOOS(22);
    pair.setNumInserts(7);
    pair.setNumDeletes(5);
    pair.setNumUpdates(10);
    pair.setOOSXMLDirectory("/data/oosxml/J/00000007/G1");
    pair.setOOSXMLFileName("p1.oosxml");
    pair.setDeltaRunId(4);

    qv__ArrayOfFinishedStats out;
    // One call converts all three levels, and the output keeps their input order.
    fillFinishedStats(soap.get(), {job, group, pair}, out);
    ASSERT_EQ(out.__size, 3);

    const qv__FinishedStats& j = out.__ptr[0];
    EXPECT_EQ(j.type, qvFinishedStatsJob);
    EXPECT_STREQ(j.name, "J");
    EXPECT_EQ(j.id, 1);
    EXPECT_EQ(j.run_id.run_id, 7);
    // The job has one pair with out-of-sync rows and no errors or cancels, so it is completed with
    // OOS.
    EXPECT_EQ(j.status, qvFinishedStatusCompletedWithOOS);
    EXPECT_STREQ(j.report_file_name, "/data/rpt/J.rpt");
    ASSERT_NE(j.compare_pairs_total, nullptr);
    EXPECT_EQ(*j.compare_pairs_total, 2);
    EXPECT_EQ(*j.compare_pairs_with_oos, 1);
    EXPECT_EQ(*j.compare_pairs_with_no_oos, 1);
    EXPECT_EQ(j.parent_name, nullptr);
    EXPECT_EQ(j.parent_start_time, nullptr);
    EXPECT_EQ(j.row_comparisons_total, nullptr);
    EXPECT_EQ(j.delta_run_id, 0);
    ASSERT_NE(j.start_time, nullptr);
    // The job item takes the run's own stop date at(10), which falls on second 30, not the job
    // stop date at(12).
    EXPECT_EQ(j.stop_time->tm_sec, 30);

    const qv__FinishedStats& g = out.__ptr[1];
    EXPECT_EQ(g.type, qvFinishedStatsGroup);
    EXPECT_STREQ(g.name, "G1");
    EXPECT_STREQ(g.parent_name, "J");
    EXPECT_EQ(*g.parent_id, 1);
    EXPECT_NE(g.parent_start_time, nullptr);
    EXPECT_EQ(g.grand_parent_name, nullptr);
    EXPECT_EQ(g.report_file_name, nullptr);
    // No per-pair counters are set on the group, so it is completed in sync.
    EXPECT_EQ(g.status, qvFinishedStatusCompletedInSync);

    const qv__FinishedStats& p = out.__ptr[2];
    EXPECT_EQ(p.type, qvFinishedStatsComparePair);
    EXPECT_STREQ(p.name, "p1");
    EXPECT_EQ(p.id, 9);
    EXPECT_STREQ(p.parent_name, "G1");
    EXPECT_STREQ(p.grand_parent_name, "J");
    EXPECT_EQ(*p.grand_parent_id, 1);
    EXPECT_EQ(*p.row_comparisons_total, 10005u);
    // 10005 compared minus 22 out of sync, with 0 errors, gives 9983.
    EXPECT_EQ(*p.rows_correct, 9983u);
    EXPECT_EQ(*p.rows_with_oos, 22u);
    EXPECT_EQ(*p.rows_with_errors, 0u);
    EXPECT_EQ(*p.num_inserts, 7u);
    EXPECT_EQ(*p.num_deletes, 5u);
    EXPECT_EQ(*p.num_updates, 10u);
    EXPECT_STREQ(p.oosxml_directory, "/data/oosxml/J/00000007/G1");
    EXPECT_STREQ(p.oosxml_file_name, "p1.oosxml");
    EXPECT_EQ(p.compare_pairs_total, nullptr);
    EXPECT_EQ(p.num_src_rows_skipped, nullptr);
    EXPECT_EQ(p.num_targ_rows_skipped, nullptr);
    EXPECT_EQ(p.delta_run_id, 4);
    EXPECT_EQ(p.delta_start_time, nullptr); // none stored
    // The pair's grandparent is the job, whose stop date is at(12), which falls on second 32.
    EXPECT_EQ(p.grand_parent_stop_time->tm_sec, 32);
    EXPECT_EQ(p.status, qvFinishedStatusCompletedWithOOS);
}

// The directory is output only when a file name is present too, but a file name is output on its
// own.
TEST(FinishedStats, OutOfSyncXmlDirectoryOnlyBesideAFileName)
{
    SoapContext soap;
    QVFinishedRun noFile = run(2);
    noFile.setOOSXMLDirectory("/data/oosxml/J");
    QVFinishedRun noDirectory = run(2);
    noDirectory.setOOSXMLFileName("p1.oosxml");
    qv__ArrayOfFinishedStats out;
    fillFinishedStats(soap.get(), {noFile, noDirectory}, out);
    ASSERT_EQ(out.__size, 2);
    EXPECT_EQ(out.__ptr[0].oosxml_directory, nullptr);
    EXPECT_EQ(out.__ptr[0].oosxml_file_name, nullptr);
    EXPECT_EQ(out.__ptr[1].oosxml_directory, nullptr);
    EXPECT_STREQ(out.__ptr[1].oosxml_file_name, "p1.oosxml");
    // Reusing the same output with an empty list resets it to size 0 and a null array.
    fillFinishedStats(soap.get(), {}, out);
    EXPECT_EQ(out.__size, 0);
    EXPECT_EQ(out.__ptr, nullptr);
}

// Counters never set come out as non-null zeros, while each time comes out only if it was stored:
// start, stop and initial compare start are present, and the rest are null.
TEST(FinishedStats, PerformanceRowHasEveryCounterAndOnlyStoredTimes)
{
    SoapContext soap;
    QVComparePairStats row;
    row.setStartDate(at(0));
    row.setStopDate(at(5));
    row.setInitCmpTotalRows(10000);
    row.setInitCmpStartTime(at(1));
    row.setCoosRowsSec(33);
    qv__PerformanceStats to;
    toSoapPerformanceStats(soap.get(), row, to);
    ASSERT_NE(to.initial_compare_total_rows, nullptr);
    EXPECT_EQ(*to.initial_compare_total_rows, 10000u);
    EXPECT_EQ(*to.coos_rows_per_sec, 33u);
    for (ULONG64* counter :
         {to.sorting_source_total_rows, to.sorting_target_total_rows, to.sorting_source_total_bytes,
          to.sorting_target_total_bytes, to.sorting_source_rows_per_sec, to.sorting_target_rows_per_sec,
          to.sorting_source_bytes_per_sec, to.sorting_target_bytes_per_sec, to.initial_compare_total_bytes,
          to.initial_compare_rows_per_sec, to.initial_compare_bytes_per_sec, to.coos_total_rows, to.coos_total_bytes,
          to.coos_bytes_per_sec}) {
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(*counter, 0u);
    }
    EXPECT_NE(to.start_time, nullptr);
    EXPECT_NE(to.stop_time, nullptr);
    EXPECT_NE(to.initial_compare_start_time, nullptr);
    EXPECT_EQ(to.initial_compare_stop_time, nullptr);
    EXPECT_EQ(to.sorting_source_start_time, nullptr);
    EXPECT_EQ(to.coos_stop_time, nullptr);
}

} // namespace
