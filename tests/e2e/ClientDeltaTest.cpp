// korvcli running a compare pair with delta processing enabled through the
// server and two korvagent managers: the first run compares every row, a run
// based on it (-rd) skips the rows of the unchanged table; whatever changed
// on either side, a delta run answers what a full comparison of the same
// files answers; and delta runs give their repository connections back.
#include "ClientDeltaTest.h"

#include <algorithm>
#include <map>

#include "AgentFaultProxy.h"

namespace e2etest {

TEST_P(ClientDeltaTest, ARunBasedOnTheFirstSkipsTheUnchangedTable)
{
    ClientResult first = korvcli({"-j", "J", "-g", "G1", "-c", "d1", "-w"});
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find(line("Number of Rows Compared", "1000")), std::string::npos) << first.out;
    const RunNumbers base = printedRunId(first.out);
    ASSERT_NE(base.run, 0) << first.out;
    proxy_->clear();

    ClientResult second = korvcli({"-j", "J", "-g", "G1", "-c", "d1", "-rdN", std::to_string(base.run), "-w"});
    EXPECT_EQ(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find(line("Job Completion Status", "IN SYNC")), std::string::npos) << second.out;
    EXPECT_NE(second.out.find(line("Number of Rows Compared", "0")), std::string::npos) << second.out;
    EXPECT_EQ(elementText(request("RunJobModify"), "delta-run-id"), std::to_string(base.run));
}

// Each case changes the files from the sample's identical tables; the delta
// run on the first run's base must answer what the full pair answers on the
// same files, in every place a user reads it. Rows are left out only where
// neither side changed.
TEST_P(ClientDeltaTest, EachDeltaRunAnswersWhatAFullRunAnswers)
{
    const PairRun baseRun = runPair("d1");
    ASSERT_EQ(baseRun.client.exitCode, 0) << baseRun.client.out;
    const std::string base = std::to_string(baseRun.id.run);

    const struct {
        const char* name;
        std::vector<std::string> source, target;
        bool skips;
        long long inserts, deletes, updates;
    } cases[] = {
        {"unchanged", {}, {}, true, 0, 0, 0},
        {"target rows changed",
         {},
         {"UPDATE U SET amount = amount + 1 WHERE id IN (10, 200, 333, 640, 999)"},
         false,
         0,
         0,
         5},
        {"source rows deleted", {"DELETE FROM U WHERE id IN (7, 77, 777)"}, {}, false, 0, 3, 0},
        {"source rows changed", {"UPDATE U SET label = label || '-x' WHERE id IN (5, 500)"}, {}, false, 0, 0, 2},
        {"both sides changed",
         {"UPDATE U SET amount = -1 WHERE id IN (1, 2)", "DELETE FROM U WHERE id = 3",
          "INSERT INTO U VALUES (1001, 'label 1001', 7007)"},
         {"UPDATE U SET amount = -1 WHERE id = 1", "DELETE FROM U WHERE id = 900"},
         false,
         2,
         1,
         1},
        {"both repaired", {}, {}, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreU();
        write(sourceDb_, c.source);
        write(targetDb_, c.target);
        const PairRun delta = runPair("d1", {"-rdN", base});
        const PairRun full = runPair("f1");

        // korvcli
        EXPECT_EQ(delta.client.exitCode, full.client.exitCode) << delta.client.out << full.client.out;
        EXPECT_EQ(outcomeLines(delta.client.out), outcomeLines(full.client.out)) << delta.client.out;
        // the finished statistics
        ASSERT_NE(delta.stats.id, 0) << delta.client.out;
        ASSERT_NE(full.stats.id, 0) << full.client.out;
        EXPECT_EQ(delta.stats.inserts, c.inserts);
        EXPECT_EQ(delta.stats.deletes, c.deletes);
        EXPECT_EQ(delta.stats.updates, c.updates);
        EXPECT_EQ(delta.stats.inserts, full.stats.inserts);
        EXPECT_EQ(delta.stats.deletes, full.stats.deletes);
        EXPECT_EQ(delta.stats.updates, full.stats.updates);
        EXPECT_EQ(delta.stats.rowsOOS, full.stats.rowsOOS);
        EXPECT_EQ(delta.stats.status, full.stats.status);
        // the reports: the same counts; rows left out only where both skipped
        const std::pair<long long, long long> skipped = rowsSkipped(delta.report);
        if (c.skips) {
            EXPECT_EQ(delta.stats.rowsCompared, 0);
            EXPECT_EQ(skipped.first, 1000) << delta.report;
            EXPECT_EQ(skipped.second, 1000) << delta.report;
        } else {
            EXPECT_EQ(delta.stats.rowsCompared, full.stats.rowsCompared);
            EXPECT_EQ(skipped.first, 0) << delta.report;
            EXPECT_EQ(skipped.second, 0) << delta.report;
            EXPECT_EQ(reportCounts(delta.report), reportCounts(full.report)) << delta.report;
        }
        EXPECT_EQ(rowsSkipped(full.report), std::make_pair(0LL, 0LL)) << full.report;
        // the out-of-sync XML
        EXPECT_EQ(delta.oosXmlCodes, full.oosXmlCodes);
        EXPECT_EQ(delta.oosXml, full.oosXml);
        EXPECT_EQ(static_cast<long long>(delta.oosXml.size()), c.inserts + c.deletes + c.updates);
    }
}

// A base that found out-of-sync rows lets no rows stay out: named by -rdN it
// stays the run's base, but both sides are read whole, so neither that run
// nor a whole-job run after it (base chosen by the plan) answers in sync for
// tables that differ.
TEST_P(ClientDeltaTest, ABaseThatWasNotInSyncLetsNoRowsStayOut)
{
    restoreU();
    // 2 rows only in the source, 1 only in the target, 3 that differ.
    write(targetDb_, {"DELETE FROM U WHERE id IN (11, 12)", "INSERT INTO U VALUES (1001, 'label 1001', 7007)",
                      "UPDATE U SET amount = 0 WHERE id IN (21, 22, 23)"});
    const std::vector<long long> expected = {2, 1, 3};

    const PairRun first = runPair("d1");
    EXPECT_EQ(first.client.exitCode, 4) << first.client.out;
    EXPECT_EQ(counts(first.stats), expected) << first.client.out;
    const std::string base = std::to_string(first.id.run);

    const PairRun named = runPair("d1", {"-rdN", base});
    const PairRun full = runPair("f1");
    EXPECT_EQ(named.client.exitCode, 4) << named.client.out;
    EXPECT_EQ(outcomeLines(named.client.out), outcomeLines(full.client.out)) << named.client.out;
    EXPECT_EQ(counts(named.stats), expected) << named.client.out;
    EXPECT_EQ(counts(full.stats), expected) << full.client.out;
    EXPECT_EQ(named.stats.rowsCompared, full.stats.rowsCompared);
    EXPECT_EQ(named.stats.deltaRunId, first.id.run) << "the named base stays the run's base";
    EXPECT_NE(named.report.find("Delta processing: the base run " + base +
                                " found 6 out-of-sync rows: both sides are read whole.\n"),
              std::string::npos)
        << named.report;
    EXPECT_EQ(rowsSkipped(named.report), std::make_pair(0LL, 0LL)) << named.report;
    EXPECT_EQ(named.oosXml, full.oosXml);

    // The whole job, with its plan choosing the base.
    const ClientResult job = korvcli({"-j", "J", "-rN", "2", "-w"});
    EXPECT_EQ(job.exitCode, 4) << job.out;
    const RunNumbers jobRun = printedRunId(job.out);
    ASSERT_NE(jobRun.run, 0) << job.out;
    int pairs = 0;
    for (const Finished& f : finishedById({jobRun.run, 0, 0}, 3)) {
        if (f.type != 2)
            continue;
        SCOPED_TRACE(f.name);
        ++pairs;
        EXPECT_EQ(counts(f), expected);
        EXPECT_EQ(f.rowsCompared, full.stats.rowsCompared);
    }
    EXPECT_EQ(pairs, 2);
}

// The source's agent, behind a proxy, leaves out part of its table (the
// first row, as if an unchanged partition) and sends the rest when a query
// carries the base's change ids: through korvcli, over an automatic base and
// over one named by -rdN, the delta pair still answers what the full pair
// answers, since rows an agent sends for such a query are not used.
class ClientDeltaPartialAgentTest : public ClientDeltaTest {
protected:
    int definitionPort(bool source, int managerPort) override
    {
        if (!source)
            return managerPort;
        proxy_ = std::make_unique<AgentFaultProxy>(managerPort, AgentFaultProxy::Fault::None);
        return proxy_->port();
    }
    void TearDown() override
    {
        ClientDeltaTest::TearDown();
        proxy_.reset();
    }
    std::unique_ptr<AgentFaultProxy> proxy_;
};

TEST_P(ClientDeltaPartialAgentTest, AnAgentThatLeavesOutSomeOfItsRowsIsReadWhole)
{
    restoreU();
    const PairRun base = runPair("d1");
    ASSERT_EQ(base.client.exitCode, 0) << base.client.out;
    // One source row changed since the in-sync base: the source's agent sends
    // rows for the query with the base, less the first one.
    write(sourceDb_, {"UPDATE U SET amount = -5 WHERE id = 500"});
    const std::vector<long long> oneUpdate = {0, 0, 1};

    // The whole job: the plan takes the in-sync run as d1's base.
    proxy_->setFault(AgentFaultProxy::Fault::LeavesOutFirstRowWithBase);
    const ClientResult job = korvcli({"-j", "J", "-rN", "2", "-w"});
    EXPECT_TRUE(proxy_->faulted()) << "the source agent was never asked with the base";
    EXPECT_EQ(job.exitCode, 4) << job.out;
    std::map<std::string, Finished> pairs;
    for (const Finished& f : finishedById({printedRunId(job.out).run, 0, 0}, 3))
        if (f.type == 2)
            pairs[f.name] = f;
    ASSERT_EQ(pairs.size(), 2u) << job.out;
    EXPECT_EQ(pairs["d1"].deltaRunId, base.id.run);
    EXPECT_EQ(counts(pairs["d1"]), oneUpdate);
    EXPECT_EQ(counts(pairs["f1"]), oneUpdate);
    EXPECT_EQ(pairs["d1"].rowsCompared, pairs["f1"].rowsCompared);

    // The pair alone, its base named by -rdN.
    proxy_->setFault(AgentFaultProxy::Fault::LeavesOutFirstRowWithBase);
    const PairRun delta = runPair("d1", {"-rdN", std::to_string(base.id.run)});
    EXPECT_TRUE(proxy_->faulted()) << "the source agent was never asked with the base";
    const PairRun full = runPair("f1");
    EXPECT_EQ(delta.client.exitCode, 4) << delta.client.out;
    EXPECT_EQ(outcomeLines(delta.client.out), outcomeLines(full.client.out)) << delta.client.out;
    EXPECT_EQ(counts(delta.stats), oneUpdate) << delta.report;
    EXPECT_EQ(counts(full.stats), oneUpdate);
    EXPECT_EQ(delta.stats.rowsCompared, full.stats.rowsCompared);
    EXPECT_EQ(delta.stats.deltaRunId, base.id.run);
    EXPECT_EQ(delta.oosXml, full.oosXml);
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientDeltaPartialAgentTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("Sqlite"); });

// Each run of a delta pair stores its change ids; none of them may keep the
// repository connection that stored them. The server's pool holds 20.
TEST_P(ClientDeltaTest, MoreDeltaRunsThanThePoolHoldsEachEnd)
{
    const int kPoolConnections = 20;
    const PairRun baseRun = runPair("d1");
    ASSERT_EQ(baseRun.client.exitCode, 0) << baseRun.client.out;
    for (int i = 0; i < kPoolConnections + 2; ++i) {
        ChildResult r = runChild(
            KORVCLI_PROGRAM,
            {"-url", address_, "-j", "J", "-g", "G1", "-c", "d1", "-rdN", std::to_string(baseRun.id.run), "-w"},
            inConf(), 120000);
        ASSERT_EQ(r.status, 0) << "run " << i + 1 << "\n" << r.output << r.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Repository, ClientDeltaTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return "Sqlite"; });

} // namespace e2etest
