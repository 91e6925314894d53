// The run operations on the sample job J before and around a run: the
// prepared run described, listed and modified, and one handle used by two
// clients at once.
#include "RunJobTest.h"

namespace e2etest {

// On job J, checks Describe, the list protocol, command lines for two flag sets, two refused
// modifications, and that the handle is gone after a refused run.
TEST_P(RunJobTest, PreparedRunIsDescribedListedAndModified)
{
    uint64_t handle = prepare("J");
    ASSERT_NE(handle, 0u);
    {
        Call c = call();
        qv__RunJobDescribeResponse r;
        ASSERT_EQ(describe(handle, r, c).status, SOAP_OK);
        ASSERT_TRUE(r.job.job);
        EXPECT_STREQ(r.job.job->name, "J");
        EXPECT_EQ(r.job.job->num_groups, 1);
        EXPECT_NE(r.job.job_id, 0);
        ASSERT_TRUE(r.job.groups);
        ASSERT_EQ(r.job.groups->__size, 1);
        const qv__RunCompareGroup& g = r.job.groups->__ptr[0];
        EXPECT_STREQ(g.name, "G1");
        EXPECT_EQ(g.num_compare_pairs, 2);
        ASSERT_TRUE(g.source_conn && g.target_conn);
        EXPECT_STREQ(g.source_conn->name, "source");
        EXPECT_STREQ(g.target_conn->name, "target");
        EXPECT_EQ(g.source_conn->port, sourcePort_);
        EXPECT_STREQ(g.source_conn->type, "sarvex");
        EXPECT_EQ(g.compare_pairs, nullptr);
    }
    // ListNext before ListOpen does not fault (listNext checks for SOAP_OK) but returns nothing.
    EXPECT_TRUE(listNext(handle, 10).empty()) << "no list before RunJobListOpen";
    ASSERT_EQ(listOpen(handle).status, SOAP_OK);
    // A read of zero returns nothing and, as the next read shows, does not use up the list.
    EXPECT_TRUE(listNext(handle, 0).empty());
    std::vector<ListedPair> pairs = listNext(handle, 10);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].name, "p1");
    EXPECT_EQ(pairs[1].name, "p2");
    for (const ListedPair& p : pairs) {
        // Pairs that never ran report status 4, duration 0 and neither an OOS file nor a report.
        EXPECT_EQ(p.previousStatus, 4) << p.name;
        EXPECT_EQ(p.previousDuration, 0u) << p.name;
        EXPECT_FALSE(p.hasOosFile || p.hasReport) << p.name;
    }
    // Once both pairs are read the list is exhausted and not restarted. A negative count also
    // returns nothing, without a fault.
    EXPECT_TRUE(listNext(handle, 10).empty());
    EXPECT_TRUE(listNext(handle, -3).empty());

    std::vector<std::string> commandLine;
    ModifyRequest all;
    all.withFlags = true;
    all.flags = {15};
    ASSERT_EQ(modify(handle, all, &commandLine).status, SOAP_OK);
    EXPECT_EQ(commandLine, std::vector<std::string>{"korvcli -job J"});
    ModifyRequest noOOS;
    noOOS.withFlags = true;
    noOOS.flags = {4};
    ASSERT_EQ(modify(handle, noOOS, &commandLine).status, SOAP_OK);
    EXPECT_EQ(commandLine, std::vector<std::string>{kNoCommandLine});

    ModifyRequest profile;
    profile.options = {{1806, "nosuch"}};
    Answer a = modify(handle, profile);
    EXPECT_EQ(a.codes, std::vector<int>{2});
    EXPECT_EQ(a.params, (std::vector<std::string>{"Profile", "nosuch"}));
    // The override targets the first listed pair by its group and pair ids. An unknown partition
    // is refused with 232 and a message naming it.
    ModifyRequest partition;
    partition.sourcePartition = "x";
    partition.overrideGroup = pairs[0].groupId;
    partition.overridePair = pairs[0].pairId;
    a = modify(handle, partition);
    EXPECT_EQ(a.codes, std::vector<int>{232});
    EXPECT_EQ(a.params, std::vector<std::string>{"Source partition 'x' was not found."});

    ModifyRequest none;
    none.withFlags = true;
    none.flags = {16};
    ASSERT_EQ(modify(handle, none, &commandLine).status, SOAP_OK);
    EXPECT_EQ(commandLine, std::vector<std::string>{kNoCommandLine});
    // J has pairs, yet with these flags RunJob is refused with 183. The second attempt then finds
    // the handle gone.
    a = runJob(handle);
    EXPECT_EQ(a.codes, std::vector<int>{183});
    a = runJob(handle);
    EXPECT_EQ(a.codes, std::vector<int>{4});
    EXPECT_EQ(a.params, std::vector<std::string>{"Run Job"});
}

// Two threads use one handle 40 times each. broken counts every listed name other than p1 or p2
// and every modify that fails or returns another line. The atomic counter lets both threads add to
// it.
TEST_P(RunJobTest, TwoClientsOnOneHandleGetWholeAnswers)
{
    uint64_t handle = prepare("J");
    ASSERT_NE(handle, 0u);
    std::atomic<int> broken{0};
    auto lister = [&] {
        for (int i = 0; i < 40; ++i) {
            // The open result is not checked; only the names that are read must be whole.
            listOpen(handle);
            std::vector<ListedPair> pairs = listNext(handle, 10);
            for (const ListedPair& p : pairs)
                if (p.name != "p1" && p.name != "p2")
                    ++broken;
        }
    };
    auto modifier = [&] {
        for (int i = 0; i < 40; ++i) {
            ModifyRequest all;
            all.withFlags = true;
            all.flags = {15};
            std::vector<std::string> commandLine;
            if (modify(handle, all, &commandLine).status != SOAP_OK ||
                commandLine != std::vector<std::string>{"korvcli -job J"})
                ++broken;
        }
    };
    std::thread a(lister), b(modifier);
    a.join();
    b.join();
    EXPECT_EQ(broken.load(), 0);
}

// Runs every RunJobTest test twice, with parameter false named Sqlite and true named MariaDb.
INSTANTIATE_TEST_SUITE_P(Repository, RunJobTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace e2etest
