// The statistics operations on a server where nothing has run: refusals,
// unknown readers and searches that find nothing.
#include <gtest/gtest.h>

#include "DefinitionServiceFixture.h"

namespace {

// Fills the three fields of the generated run id record one at a time. The tests below use it both
// for a run id the service must refuse and for one it must ignore.
qv__RunId wireRunId(int run, int group, int pair)
{
    qv__RunId id;
    id.run_id = run;
    id.group_num = group;
    id.compare_pair_num = pair;
    return id;
}

using deftest::Call;
using deftest::DefinitionServiceTest;

using StatsOperationsTest = DefinitionServiceTest;

// handle stays 0 whenever status is not SOAP_OK, because no reply was read. codes and params are
// taken from the fault.
struct OpenAnswer {
    int status;
    uint64_t handle;
    std::vector<int> codes;
    std::vector<std::string> params;
};

// Opens a running-statistics reader through a fresh Call. runId is passed through as given, null
// included; the const_cast is there because the generated stub takes a non-const pointer. The
// fault codes and first parameters are read from the same Call after it answers.
OpenAnswer openReader(DefinitionServiceTest& test, int type, int depth, const qv__RunId* runId)
{
    Call c = test.call(0);
    qv__RunStatsOpenResponse r;
    int status = soap_call_qv__RunStatsOpen(c.soap(), c.url(), nullptr, static_cast<qv__RunningStatsType>(type), depth,
                                            const_cast<qv__RunId*>(runId), r);
    return {status, status == SOAP_OK ? r.run_stats_handle : 0, c.faultCodes(), c.firstParams()};
}

// Nothing has run on this server. A null run id for types 2 and 4, and type 3 even with a run id,
// all get code 170 with the same text. A real run id for types 2, 4 and 8 gets 171. Its parameters
// show how much of the id each type reads: 2 gives "4242","0","0", 4 adds group 2, and 8 adds pair
// 3.
TEST_P(StatsOperationsTest, ReadersRefuseWrongRequestsAndRunsThatDoNotRun)
{
    const qv__RunId numbers = wireRunId(4242, 2, 3);
    const struct {
        int type;
        const qv__RunId* runId;
        int code;
        std::vector<std::string> params;
    } cases[] = {
        {2, nullptr, 170, {"qv:RunStatsOpen() params error, RunningStatsType is wrong or run_id is NULL"}},
        {4, nullptr, 170, {"qv:RunStatsOpen() params error, RunningStatsType is wrong or run_id is NULL"}},
        {3, &numbers, 170, {"qv:RunStatsOpen() params error, RunningStatsType is wrong or run_id is NULL"}},
        {2, &numbers, 171, {"4242", "0", "0"}},
        {4, &numbers, 171, {"4242", "2", "0"}},
        {8, &numbers, 171, {"4242", "2", "3"}},
    };
    // Every case asks for depth 2. The type number labels each failure.
    for (const auto& c : cases) {
        OpenAnswer a = openReader(*this, c.type, 2, c.runId);
        EXPECT_EQ(a.status, SOAP_FAULT) << c.type;
        EXPECT_EQ(a.codes, std::vector<int>{c.code}) << c.type;
        EXPECT_EQ(a.params, c.params) << c.type;
    }
}

// Type 1 reads across all jobs, so the run id passed here plays no part. On an empty server the
// reader opens with a non-zero handle and has nothing to give.
TEST_P(StatsOperationsTest, AllJobsReaderReadsNothingAndClosesTwice)
{
    const qv__RunId ignored = wireRunId(77, 1, 1);
    OpenAnswer opened = openReader(*this, 1, 2, &ignored);
    ASSERT_EQ(opened.status, SOAP_OK);
    ASSERT_NE(opened.handle, 0u);
    // A second Next on the exhausted reader still answers an empty list rather than a fault.
    for (int i = 0; i < 2; ++i) {
        Call c = call(0);
        qv__RunStatsNextResponse r;
        ASSERT_EQ(soap_call_qv__RunStatsNext(c.soap(), c.url(), nullptr, opened.handle, r), SOAP_OK);
        EXPECT_EQ(r.stats.__size, 0);
    }
    // Closing the same handle twice answers SOAP_OK both times.
    for (int i = 0; i < 2; ++i) {
        Call c = call(0);
        qv__RunStatsCloseResponse r;
        EXPECT_EQ(soap_call_qv__RunStatsClose(c.soap(), c.url(), nullptr, opened.handle, r), SOAP_OK);
    }
    // Once closed, the handle is unknown to the server: Next faults with code 4 and the single
    // parameter "Stats".
    Call c = call(0);
    qv__RunStatsNextResponse r;
    EXPECT_EQ(soap_call_qv__RunStatsNext(c.soap(), c.url(), nullptr, opened.handle, r), SOAP_FAULT);
    EXPECT_EQ(c.faultCodes(), std::vector<int>{4});
    EXPECT_EQ(c.firstParams(), std::vector<std::string>{"Stats"});
}

TEST_P(StatsOperationsTest, SearchesWithoutCriteriaOrRunsAnswerEmptyLists)
{
    // count asks for 3 entries. runIdWithout has the run id type but no run id set, since the {}
    // initialiser leaves it zeroed.
    qv__FinishedStatsSelector count{};
    count.type = FinishedStatsSelectorTypeCount;
    count.count = 3;
    qv__FinishedStatsSelector runIdWithout{};
    runIdWithout.type = FinishedStatsSelectorTypeRunId;
    const qv__RunId zero = wireRunId(0, 0, 0);
    const qv__RunId unknown = wireRunId(999, 0, 0);

    // With no selector, and with the count selector, each of views 0 to 2 answers SOAP_OK with an
    // empty list.
    for (qv__FinishedStatsSelector* selector : {static_cast<qv__FinishedStatsSelector*>(nullptr), &count}) {
        for (int view : {0, 1, 2}) {
            Call c = call(0);
            qv__FinishedStatsGetResponse r;
            ASSERT_EQ(soap_call_qv__FinishedStatsGet(c.soap(), c.url(), nullptr, selector,
                                                     static_cast<qv__FinishedStatsView>(view), nullptr, r),
                      SOAP_OK);
            EXPECT_EQ(r.stats.__size, 0) << view;
        }
    }
    {
        // A view outside the enumeration never reaches the operation: the
        // service's reader refuses the number.
        Call c = call(0);
        qv__FinishedStatsGetResponse r;
        EXPECT_NE(soap_call_qv__FinishedStatsGet(c.soap(), c.url(), nullptr, &count,
                                                 static_cast<qv__FinishedStatsView>(7), nullptr, r),
                  SOAP_OK);
    }
    // A null run id, an all-zero one and the unknown run 999 are each answered with an empty list
    // at depth 3, not with a fault.
    for (const qv__RunId* runId : {static_cast<const qv__RunId*>(nullptr), &zero, &unknown}) {
        Call c = call(0);
        qv__FinishedStatsGetByIdResponse r;
        ASSERT_EQ(soap_call_qv__FinishedStatsGetById(c.soap(), c.url(), nullptr, const_cast<qv__RunId*>(runId), 3, r),
                  SOAP_OK);
        EXPECT_EQ(r.stats.__size, 0);
    }
    // Job, group and pair numbers, each paired with a selector: a group of 0, then the null,
    // id-less and count selectors on 1/1/1. Every one must give an empty list.
    const struct {
        int job, group, pair;
        qv__FinishedStatsSelector* selector;
    } performance[] = {{1, 0, 1, &count}, {1, 1, 1, nullptr}, {1, 1, 1, &runIdWithout}, {1, 1, 1, &count}};
    for (const auto& p : performance) {
        Call c = call(0);
        qv__PerformanceStatsGetResponse r;
        ASSERT_EQ(soap_call_qv__PerformanceStatsGet(c.soap(), c.url(), nullptr, p.job, p.group, p.pair, p.selector, r),
                  SOAP_OK);
        EXPECT_EQ(r.stats.__size, 0);
    }
}

// Each test runs twice, named Sqlite for false and MariaDb for true.
INSTANTIATE_TEST_SUITE_P(Repository, StatsOperationsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace
