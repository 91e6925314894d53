// The performance-statistics query on a fresh repository of each kind: the
// time window with its inclusive bounds, the latest runs with ties, one run,
// and the requests that run no statement.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FinishedRunFixture.h"
#include "RunHistoryCases.h"
#include "app/korvessa2_0/stats/history/QVComparePairStats.h"
#include "app/korvessa2_0/stats/history/QVPerformanceStats.h"

using namespace finishedruns;

namespace {

// A statistics row of job 1, group 10, pair 100 (or the pair given).
int addStats(const DBConnection& c, int32_t runId, const RWDateTime& start, const RWDateTime& stop,
             int32_t groupId = 10, int32_t pairId = 100)
{
    // Every row has group number 1 and pair number 2, so within one definition only the run id
    // tells rows apart. 1 << 40 is 1099511627776, and 5000000000 is above 4294967296 (2^32), so
    // the read-back checks need 64-bit columns. The N-sort source start copies the run's start,
    // giving the one-run test a phase time it can check.
    QVComparePairStats s(c);
    s.setRunId(runId);
    s.setGroupNum(1);
    s.setComparePairNum(2);
    s.setJobId(1);
    s.setGroupId(groupId);
    s.setComparePairId(pairId);
    s.setStartDate(start);
    s.setStopDate(stop);
    s.setInitCmpTotalRows(uint64_t(1) << 40);
    s.setInitCmpRowsSec(5000000000ull);
    s.setCoosBytesSec(7);
    s.setNSortSrcStartTime(start);
    return s.insert();
}

// Same as the fixture's runIds, but for statistics rows.
std::vector<int32_t> runIds(const std::vector<QVComparePairStats>& stats)
{
    std::vector<int32_t> ids;
    for (const QVComparePairStats& s : stats)
        ids.push_back(s.getRunId());
    return ids;
}

// Uses <= so rows with equal starts, such as runs 3 and 4 at 12:00, pass in either order. A
// failure reports the index.
void expectOldestFirst(const std::vector<QVComparePairStats>& stats)
{
    for (size_t i = 1; i < stats.size(); ++i)
        EXPECT_LE(stats[i - 1].getStartDate(), stats[i].getStartDate()) << i;
}

// Job 1, group 10 and pair 100 match runs 1 to 5 only, so run 6 (pair 101) and run 7 (group 30)
// must never show up in any selection built here.
QVPerformanceStats query(const DBConnection& c, int32_t kind)
{
    QVPerformanceStats q(c);
    q.setJobId(1);
    q.setGroupId(10);
    q.setComparePairId(100);
    q.setSelectorType(kind);
    return q;
}

} // namespace

TEST_P(RunHistoryCases, PerformanceStatsSelections)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // Written out of start order; runs 3 and 4 start together; run 5 has no stop.
    ASSERT_EQ(addStats(c, 2, at(11), at(11, 30)), 0);
    ASSERT_EQ(addStats(c, 1, at(10), at(10, 30)), 0);
    ASSERT_EQ(addStats(c, 3, at(12), at(12, 30)), 0);
    ASSERT_EQ(addStats(c, 4, at(12), at(12, 40)), 0);
    ASSERT_EQ(addStats(c, 5, at(13), RWDateTime()), 0);
    ASSERT_EQ(addStats(c, 6, at(14), at(14, 30), 10, 101), 0); // another pair
    ASSERT_EQ(addStats(c, 7, at(9), at(9, 30), 30, 100), 0); // the pair in another group

    // A default RWDateTime bound means no bound at all, so the first window case returns every
    // matching run.
    const RWDateTime unset;
    struct Case {
        int32_t kind, count;
        RWDateTime start, stop;
        std::vector<int32_t> runs; // sorted
    };
    // Kind 0 keeps rows with start >= the start bound and stop <= the stop bound. Trace for 11:00
    // to 12:30: run 2 (11:00–11:30) and run 3 (12:00–12:30) qualify. Run 4 stops at 12:40, and run
    // 5 has no stop, so both are left out. With a null start and a 23:00 stop, every run but 5
    // passes.
    const Case window[] = {
        {0, 0, unset, unset, {1, 2, 3, 4, 5}},
        {0, 0, at(11), unset, {2, 3, 4, 5}}, // the start bound is inclusive
        {0, 0, unset, at(11, 30), {1, 2}}, // so is the stop bound
        {0, 0, at(11), at(12, 30), {2, 3}},
        {0, 0, at(12, 1), unset, {5}},
        {0, 0, RWDateTime(RWDateTime::setNull), at(23), {1, 2, 3, 4}}, // NULL stop fails a bound
    };
    for (const Case& k : window) {
        QVPerformanceStats q = query(c, k.kind);
        q.setStartTime(k.start);
        q.setStopTime(k.stop);
        ASSERT_EQ(q.select(), 0);
        std::vector<int32_t> found = runIds(q.getStats());
        // Sorting before comparing allows either order between the tied runs 3 and 4; the order
        // itself is checked separately by expectOldestFirst.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, k.runs);
        expectOldestFirst(q.getStats());
    }

    // Latest runs: the second-latest start is shared, so count 2 gives three.
    struct Latest {
        int32_t count;
        size_t rows;
    };
    // Kind 1 takes the latest count start times and keeps every row at those times. Count 2 covers
    // 13:00 (run 5) and 12:00 (runs 3 and 4), which gives three rows. Count 1 gives only run 5, 9
    // gives all five, and 0 or a negative count gives nothing. Rows still come back oldest first,
    // so run 5 is last.
    for (const Latest& l : {Latest{2, 3}, Latest{1, 1}, Latest{0, 0}, Latest{-3, 0}, Latest{9, 5}}) {
        QVPerformanceStats q = query(c, 1);
        q.setCount(l.count);
        ASSERT_EQ(q.select(), 0);
        const std::vector<QVComparePairStats>& stats = q.getStats();
        ASSERT_EQ(stats.size(), l.rows) << l.count;
        expectOldestFirst(stats);
        if (l.count == 2) {
            EXPECT_EQ(stats.back().getRunId(), 5);
            EXPECT_EQ(stats.front().getStartDate(), at(12));
        }
    }

    // One run: the bounds are not used; a kind beyond 2 is the same selection.
    for (int32_t kind : {2, 9}) {
        // The start and stop bounds set here would exclude every run if they were applied, so
        // getting run 2 back shows that selection by run key ignores them.
        QVPerformanceStats q = query(c, kind);
        q.setStartTime(at(23));
        q.setStopTime(at(1));
        q.setRunId(2);
        q.setGroupNum(1);
        q.setComparePairNum(2);
        ASSERT_EQ(q.select(), 0);
        ASSERT_EQ(runIds(q.getStats()), std::vector<int32_t>{2});
        const QVComparePairStats& s = q.getStats().front();
        EXPECT_EQ(s.getGroupNum(), 1);
        EXPECT_EQ(s.getComparePairNum(), 2);
        // The test expects a selection by run key to leave the job, group and pair ids at zero
        // instead of filling them from the row.
        EXPECT_EQ(s.getJobId() + s.getGroupId() + s.getComparePairId(), 0);
        EXPECT_EQ(s.getInitCmpTotalRows(), uint64_t(1) << 40);
        EXPECT_EQ(s.getInitCmpRowsSec(), 5000000000ull);
        EXPECT_EQ(s.getCoosBytesSec(), 7u);
        EXPECT_EQ(s.getStartDate(), at(11));
        EXPECT_EQ(s.getStopDate(), at(11, 30));
        EXPECT_EQ(s.getNSortSrcStartTime(), at(11));
        // addStats never sets the COOS stop time, so it reads back as an invalid date.
        EXPECT_FALSE(s.getCoosStopTime().isValid());
        // A second select appends.
        q.setRunId(5);
        // The earlier row is kept and run 5 is added after it, so a caller that wants a fresh list
        // needs a fresh query object.
        ASSERT_EQ(q.select(), 0);
        EXPECT_EQ(runIds(q.getStats()), (std::vector<int32_t>{2, 5}));
        EXPECT_FALSE(q.getStats().back().getStopDate().isValid());
    }
    // An unknown run is not an error here: the status is 0 and the list is empty.
    QVPerformanceStats none = query(c, 2);
    none.setRunId(99);
    ASSERT_EQ(none.select(), 0);
    EXPECT_TRUE(none.getStats().empty());
}

TEST_P(RunHistoryCases, PerformanceStatsRefusals)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    ASSERT_EQ(addStats(c, 1, at(10), at(10, 30)), 0);

    // With tracing on and a log mark taken, any statement the refused selects ran would leave a
    // "SQL TRACE" line to find below.
    korvtest::setSqlTrace(true);
    const size_t mark = korvtest::logMark();
    // Each pass zeroes just one of the three definition ids; each case must answer 2 and return no
    // rows.
    for (int zero = 0; zero < 3; ++zero) {
        QVPerformanceStats q = query(c, 0);
        if (zero == 0)
            q.setJobId(0);
        if (zero == 1)
            q.setGroupId(0);
        if (zero == 2)
            q.setComparePairId(0);
        EXPECT_EQ(q.select(), 2) << zero;
        EXPECT_TRUE(q.getStats().empty());
    }
    korvtest::setSqlTrace(false);
    for (const std::string& line : korvtest::logSince(mark))
        EXPECT_EQ(line.find("SQL TRACE"), std::string::npos) << line;

    // A default-constructed query has no connection, and the test expects status 1 for it, which
    // differs from the 2 given for a zero id.
    QVPerformanceStats unconnected;
    unconnected.setJobId(1);
    unconnected.setGroupId(10);
    unconnected.setComparePairId(100);
    unconnected.setSelectorType(0);
    EXPECT_EQ(unconnected.select(), 1);

    // A failing statement answers 1.
    ASSERT_TRUE(repo.exec("DROP TABLE COMPARE_PAIR_STATS"));
    // The ids are valid, so the statement runs and fails against the dropped table, giving 1
    // instead of a refusal.
    QVPerformanceStats gone = query(c, 0);
    EXPECT_EQ(gone.select(), 1);
}
