// The run operations, the running statistics and the finished statistics of
// whole runs: the sample job J (group G1: p1 over the differing tables, p2 over
// the identical ones) run through the service against two korvagent managers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "RunServiceFixture.h"

namespace {

using e2etest::Answer;
using e2etest::Call;
using e2etest::Finished;
using e2etest::RunNumbers;
using e2etest::RunServiceTest;

const char* const kNoCommandLine = "This execution cannot be done on the command line";

// Run option 1805 bit 1: every matched row of the initial compare waits 15 s,
// so a pair stays in its initial compare until it is cancelled.
const char* const kHold = "1";

struct ListedPair {
    std::string name;
    int groupId = 0, pairId = 0, previousStatus = -1;
    unsigned long long previousDuration = 99;
    bool hasOosFile = true, hasReport = true;
};

struct ModifyRequest {
    std::vector<std::pair<int, std::string>> options;
    std::vector<int> flags;
    bool withFlags = false;
    std::vector<qv__RunPair> pairs;
    const char* sourcePartition = nullptr; // override for the first listed pair
    int overrideGroup = 0, overridePair = 0;
};

} // namespace

namespace e2etest {

// The run-job calls the tests below make, on the fixture's session.
class RunJobTest : public RunServiceTest {
protected:
    Answer describe(uint64_t handle, qv__RunJobDescribeResponse& r, Call& c)
    {
        return answerOf(soap_call_qv__RunJobDescribe(c.soap(), c.url(), nullptr, handle, r), c);
    }
    Answer listOpen(uint64_t handle)
    {
        Call c = call();
        qv__RunJobListOpenResponse r;
        return answerOf(soap_call_qv__RunJobListOpen(c.soap(), c.url(), nullptr, handle, r), c);
    }
    std::vector<ListedPair> listNext(uint64_t handle, int n, Answer* answer = nullptr)
    {
        Call c = call();
        qv__RunJobListNextResponse r;
        Answer a = answerOf(soap_call_qv__RunJobListNext(c.soap(), c.url(), nullptr, handle, n, r), c);
        if (answer)
            *answer = a;
        else
            EXPECT_EQ(a.status, SOAP_OK);
        std::vector<ListedPair> pairs;
        for (int i = 0; a.status == SOAP_OK && i < r.compare_pairs.__size; ++i) {
            const qv__RunComparePair& p = r.compare_pairs.__ptr[i];
            ListedPair l;
            l.name = p.name ? p.name : "";
            l.groupId = p.group_id;
            l.pairId = p.compare_pair_id;
            l.previousStatus = p.previous_comparison_status;
            l.previousDuration = p.previous_duration;
            l.hasOosFile = p.previous_oos_filename != nullptr;
            l.hasReport = p.previous_rpt_filename != nullptr;
            pairs.push_back(l);
        }
        return pairs;
    }
    Answer modify(uint64_t handle, const ModifyRequest& m, std::vector<std::string>* commandLine = nullptr)
    {
        Call c = call();
        struct soap* soap = c.soap();
        std::vector<qv__NameValuePair> options(m.options.size());
        for (size_t i = 0; i < m.options.size(); ++i) {
            soap_default_qv__NameValuePair(soap, &options[i]);
            options[i].name = static_cast<qv__NameTypes>(m.options[i].first);
            options[i].value = soap_strdup(soap, m.options[i].second.c_str());
        }
        auto optionArray = wireArray<qv__ArrayOfNameValuePair>(options.data(), static_cast<int>(options.size()));
        std::vector<qv__RunFlags> flags;
        for (int f : m.flags)
            flags.push_back(static_cast<qv__RunFlags>(f));
        auto flagArray = wireArray<qv__ArrayOfRunFlags>(flags.data(), static_cast<int>(flags.size()));
        std::vector<qv__RunPair> pairs = m.pairs;
        auto pairArray = wireArray<qv__ArrayOfRunPair>(pairs.data(), static_cast<int>(pairs.size()));
        qv__PartitionOverride override;
        soap_default_qv__PartitionOverride(soap, &override);
        override.group_id = m.overrideGroup;
        override.compare_pair_id = m.overridePair;
        override.src_partition_name = const_cast<char*>(m.sourcePartition);
        auto overrideArray = wireArray<qv__ArrayOfPartitionOverride>(&override, 1);
        qv__RunJobModifyResponse r;
        Answer a = answerOf(
            soap_call_qv__RunJobModify(soap, c.url(), nullptr, handle, options.empty() ? nullptr : &optionArray,
                                       m.sourcePartition ? &overrideArray : nullptr, m.withFlags ? &flagArray : nullptr,
                                       m.withFlags && !pairs.empty() ? &pairArray : nullptr, false, r),
            c);
        if (commandLine) {
            commandLine->clear();
            for (int i = 0; a.status == SOAP_OK && i < r.command_line.__size; ++i)
                commandLine->push_back(r.command_line.__ptr[i] ? r.command_line.__ptr[i] : "");
        }
        return a;
    }
    // Prepares J held in its initial compare and starts it.
    RunNumbers startHeld()
    {
        uint64_t handle = prepare("J");
        ModifyRequest hold;
        hold.options = {{1805, kHold}};
        EXPECT_EQ(modify(handle, hold).status, SOAP_OK);
        RunNumbers runId;
        Answer a = runJob(handle, &runId);
        EXPECT_EQ(a.status, SOAP_OK);
        return runId;
    }
    uint64_t openReader(int type, int depth, const qv__RunId* runId, Answer* answer = nullptr)
    {
        Call c = call();
        qv__RunStatsOpenResponse r;
        Answer a =
            answerOf(soap_call_qv__RunStatsOpen(c.soap(), c.url(), nullptr, static_cast<qv__RunningStatsType>(type),
                                                depth, const_cast<qv__RunId*>(runId), r),
                     c);
        if (answer)
            *answer = a;
        return a.status == SOAP_OK ? r.run_stats_handle : 0;
    }
    // The items of one read as "name (r, g, p) type".
    std::vector<std::string> readStats(uint64_t reader)
    {
        Call c = call();
        qv__RunStatsNextResponse r;
        EXPECT_EQ(soap_call_qv__RunStatsNext(c.soap(), c.url(), nullptr, reader, r), SOAP_OK);
        std::vector<std::string> items;
        for (int i = 0; i < r.stats.__size; ++i) {
            const qv__RunningStats& s = r.stats.__ptr[i];
            items.push_back(std::string(s.name ? s.name : "") + " (" + std::to_string(s.run_id.run_id) + ", " +
                            std::to_string(s.run_id.group_num) + ", " + std::to_string(s.run_id.compare_pair_num) +
                            ") " + std::to_string(s.type));
        }
        return items;
    }
};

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
    EXPECT_TRUE(listNext(handle, 10).empty()) << "no list before RunJobListOpen";
    ASSERT_EQ(listOpen(handle).status, SOAP_OK);
    EXPECT_TRUE(listNext(handle, 0).empty());
    std::vector<ListedPair> pairs = listNext(handle, 10);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].name, "p1");
    EXPECT_EQ(pairs[1].name, "p2");
    for (const ListedPair& p : pairs) {
        EXPECT_EQ(p.previousStatus, 4) << p.name;
        EXPECT_EQ(p.previousDuration, 0u) << p.name;
        EXPECT_FALSE(p.hasOosFile || p.hasReport) << p.name;
    }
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
    a = runJob(handle);
    EXPECT_EQ(a.codes, std::vector<int>{183});
    a = runJob(handle);
    EXPECT_EQ(a.codes, std::vector<int>{4});
    EXPECT_EQ(a.params, std::vector<std::string>{"Run Job"});
}

TEST_P(RunJobTest, FinishedRunHasItsStatisticsAndOutOfSyncXml)
{
    RunNumbers runId = startJob("J");
    ASSERT_NE(runId.run, 0);
    EXPECT_EQ(runId.group, 0);
    EXPECT_EQ(runId.pair, 0);
    ASSERT_TRUE(waitForEnd(runId.run));

    std::vector<Finished> job = finishedById(runId, 1);
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0].type, 0);
    EXPECT_EQ(job[0].status, 1);
    EXPECT_EQ(job[0].pairsTotal, 2);
    EXPECT_EQ(job[0].pairsWithOOS, 1);
    EXPECT_EQ(job[0].pairsWithNoOOS, 1);
    for (int depth : {0, -4})
        EXPECT_EQ(finishedById(runId, depth).size(), 1u) << depth;
    std::vector<Finished> groups = finishedById(runId, 2);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, "G1");

    std::vector<Finished> pairs = finishedById(runId, 3);
    ASSERT_EQ(pairs.size(), 2u);
    const Finished& p1 = pairs[0].name == "p1" ? pairs[0] : pairs[1];
    const Finished& p2 = pairs[0].name == "p1" ? pairs[1] : pairs[0];
    EXPECT_EQ(p1.rowsCompared, 10005);
    EXPECT_EQ(p1.rowsOOS, 22);
    EXPECT_EQ(p1.rowsCorrect, 9983);
    EXPECT_EQ(p1.inserts, 7);
    EXPECT_EQ(p1.deletes, 5);
    EXPECT_EQ(p1.updates, 10);
    EXPECT_EQ(p1.status, 1);
    EXPECT_FALSE(p1.reportFile.empty());
    EXPECT_EQ(p2.status, 0);
    EXPECT_EQ(p2.rowsOOS, 0);

    // Searches by job name, by view.
    {
        qv__FinishedStatsSelector selector{};
        selector.type = FinishedStatsSelectorTypeCount;
        selector.count = 1;
        char name[] = "J";
        char* names[] = {name};
        auto nameList = wireArray<qv__ArrayOfName>(names, 1);
        for (int view : {2, 0}) {
            Call c = call();
            qv__FinishedStatsGetResponse r;
            ASSERT_EQ(soap_call_qv__FinishedStatsGet(c.soap(), c.url(), nullptr, &selector,
                                                     static_cast<qv__FinishedStatsView>(view), &nameList, r),
                      SOAP_OK);
            ASSERT_EQ(r.stats.__size, view == 2 ? 2 : 1) << view;
            EXPECT_EQ(r.stats.__ptr[0].type, view == 2 ? qvFinishedStatsComparePair : qvFinishedStatsJob);
        }
        Call c = call();
        qv__FinishedStatsGetResponse r;
        ASSERT_EQ(
            soap_call_qv__FinishedStatsGet(c.soap(), c.url(), nullptr, nullptr, FinishedStatsViewJobs, &nameList, r),
            SOAP_OK);
        EXPECT_EQ(r.stats.__size, 0);
    }
    // Performance statistics of p1.
    {
        qv__FinishedStatsSelector selector{};
        selector.type = FinishedStatsSelectorTypeCount;
        selector.count = 1;
        Call c = call();
        qv__PerformanceStatsGetResponse r;
        ASSERT_EQ(
            soap_call_qv__PerformanceStatsGet(c.soap(), c.url(), nullptr, job[0].id, groups[0].id, p1.id, &selector, r),
            SOAP_OK);
        ASSERT_EQ(r.stats.__size, 1);
        ASSERT_TRUE(r.stats.__ptr[0].initial_compare_total_rows);
        EXPECT_EQ(*r.stats.__ptr[0].initial_compare_total_rows, 10000u);
        ASSERT_TRUE(r.stats.__ptr[0].coos_bytes_per_sec);
    }

    // Out-of-sync XML on request.
    auto generate = [&](int group, int pair, std::string* directory, std::string* file) {
        Call c = call();
        qv__RunId id = wireRunId(runId.run, group, pair);
        qv__FinishedStatsGenerateOOSXMLResponse r;
        Answer a = answerOf(soap_call_qv__FinishedStatsGenerateOOSXML(c.soap(), c.url(), nullptr, &id, r), c);
        if (a.status == SOAP_OK && directory && file) {
            *directory = r.oosxml_directory ? r.oosxml_directory : "";
            *file = r.oosxml_filename ? r.oosxml_filename : "";
        }
        return a;
    };
    Answer a = generate(1, 0, nullptr, nullptr);
    EXPECT_EQ(a.codes, std::vector<int>{171});
    EXPECT_EQ(a.params, (std::vector<std::string>{std::to_string(runId.run), "1", "0"}));
    const int p1Num = pairs[0].name == "p1" ? pairs[0].runId.pair : pairs[1].runId.pair;
    std::string directory, file;
    a = generate(1, p1Num, &directory, &file);
    ASSERT_EQ(a.status, SOAP_OK) << (a.codes.empty() ? -1 : a.codes[0]);
    char eight[16];
    snprintf(eight, sizeof eight, "%08d", runId.run);
    EXPECT_EQ(directory, root() + "/data/oosxml/J/" + eight + "/G1");
    EXPECT_EQ(file, "p1.oosxml");
    EXPECT_TRUE(fileExists(directory + "/p1.oosxml"));
    std::string chunk = readFile(directory + "/p1.0");
    EXPECT_EQ(countText(chunk, "<oos-rec") + countText(chunk, "<record"), 22) << chunk.substr(0, 400);
    std::vector<Finished> again = finishedById({runId.run, 1, p1Num}, 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].oosxmlDirectory, directory);
    EXPECT_EQ(again[0].oosxmlFile, "p1.oosxml");

    // Two writers of the same files at once both succeed.
    Answer first, second;
    std::thread other([&] { first = generate(1, p1Num, nullptr, nullptr); });
    second = generate(1, p1Num, nullptr, nullptr);
    other.join();
    EXPECT_EQ(first.status, SOAP_OK);
    EXPECT_EQ(second.status, SOAP_OK);
    EXPECT_EQ(readFile(directory + "/p1.0"), chunk);
}

TEST_P(RunJobTest, HeldRunIsWatchedRefusedTwiceAndCancelled)
{
    RunNumbers runId = startHeld();
    ASSERT_NE(runId.run, 0);
    EXPECT_TRUE(isRunning(runId.run));

    const qv__RunId job = wireRunId(runId.run, 0, 0);
    uint64_t reader = openReader(2, 2, &job);
    ASSERT_NE(reader, 0u);
    const std::string r = std::to_string(runId.run);
    EXPECT_EQ(readStats(reader), (std::vector<std::string>{"J (" + r + ", 0, 0) 2", "G1 (" + r + ", 1, 0) 4",
                                                           "p1 (" + r + ", 1, 1) 8", "p2 (" + r + ", 1, 2) 8"}));
    Answer a;
    const qv__RunId later = wireRunId(runId.run + 100, 0, 0);
    openReader(2, 2, &later, &a);
    EXPECT_EQ(a.codes, std::vector<int>{171});
    EXPECT_EQ(a.params, (std::vector<std::string>{std::to_string(runId.run + 100), "0", "0"}));

    // A second run of J, and the deletion of J, are refused while it runs.
    a = runJob(prepare("J"));
    EXPECT_EQ(a.codes, std::vector<int>{172});
    EXPECT_EQ(a.params, (std::vector<std::string>{"J", r, "0", "0"}));
    {
        Call c = call();
        qv__JobDeleteResponse response;
        char name[] = "J";
        a = answerOf(soap_call_qv__JobDelete(c.soap(), c.url(), nullptr, name, response), c);
        EXPECT_EQ(a.codes, std::vector<int>{175});
        EXPECT_EQ(a.params, (std::vector<std::string>{"Job", "J"}));
    }
    // The stack lines of the held pair's threads go to the log.
    {
        Call c = call();
        qv__AdminResponse response;
        std::string cmd = "dump stacks(" + r + ", 1, 1)";
        ASSERT_EQ(
            soap_call_qv__Admin(c.soap(), c.url(), nullptr, &cmd[0], nullptr, nullptr, nullptr, nullptr, response),
            SOAP_OK);
        EXPECT_TRUE(waitForText(root() + "/shared/logs/korvessa.log", "==== End of stacktrace ====", 20000));
    }

    ASSERT_EQ(cancel(runId).status, SOAP_OK);
    ASSERT_TRUE(waitForEnd(runId.run));
    EXPECT_FALSE(isRunning(runId.run));
    std::vector<std::string> finished = readStats(reader);
    EXPECT_FALSE(finished.empty());
    EXPECT_TRUE(readStats(reader).empty());
    for (int i = 0; i < 2; ++i) {
        Call c = call();
        qv__RunStatsCloseResponse response;
        EXPECT_EQ(soap_call_qv__RunStatsClose(c.soap(), c.url(), nullptr, reader, response), SOAP_OK);
    }
    std::vector<Finished> job1 = finishedById(runId, 1);
    ASSERT_EQ(job1.size(), 1u);
    EXPECT_EQ(job1[0].status, 3);
    EXPECT_EQ(cancel(runId).status, SOAP_OK) << "a finished run is no error";
}

TEST_P(RunJobTest, TwoClientsOnOneHandleGetWholeAnswers)
{
    uint64_t handle = prepare("J");
    ASSERT_NE(handle, 0u);
    std::atomic<int> broken{0};
    auto lister = [&] {
        for (int i = 0; i < 40; ++i) {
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

TEST_P(RunJobTest, ShutdownWithoutWaitingCancelsAHeldRun)
{
    RunNumbers runId = startHeld();
    ASSERT_NE(runId.run, 0);
    Call c = call();
    qv__ShutdownResponse response;
    EXPECT_EQ(soap_call_qv__Shutdown(c.soap(), c.url(), nullptr, true, response), SOAP_OK);
    EXPECT_EQ(server_->wait(120000), 0) << server_->output();
    EXPECT_TRUE(contains(logText(), "cancel")) << "the held run ends cancelled";
}

TEST_P(RunJobTest, ShutdownWaitsForARunToEnd)
{
    RunNumbers runId = startJob("J");
    ASSERT_NE(runId.run, 0);
    Call c = call();
    qv__ShutdownResponse response;
    EXPECT_EQ(soap_call_qv__Shutdown(c.soap(), c.url(), nullptr, false, response), SOAP_OK);
    EXPECT_EQ(server_->wait(180000), 0) << server_->output();
    // The run's history was stored before the server went: a new server on
    // the same root finds it.
    server_ = start(true);
    ASSERT_TRUE(waitStarted(*server_)) << server_->output();
    Call login(url_, 0, 0);
    qv__SessionStartResponse started;
    ASSERT_EQ(soap_call_qv__SessionStart(login.soap(), url_.c_str(), nullptr, &password_[0], started), SOAP_OK);
    session_ = login.receivedSession();
    std::vector<Finished> job = finishedById(runId, 1);
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0].status, 1);
    EXPECT_EQ(job[0].pairsTotal, 2);
}

INSTANTIATE_TEST_SUITE_P(Repository, RunJobTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "MariaDb" : "Sqlite"; });

} // namespace e2etest
