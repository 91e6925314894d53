// Delta processing across runs of a job: a first run records each side's
// partitions as the pair's deltas, the next run takes that run as its base and
// sends the deltas back to the agents, and what the agents skip reaches the
// run history, the report and the finished-run search.
//
// Against korvagent itself (its one partition per table, skipped while the
// table's rows stay the same), and against scripted hosts in front of
// korvagent that report several partitions with change ids, starting keys and
// counts of their own.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ExtraJobFixture.h"
#include "FileText.h"
#include "ScriptedHostProxy.h"
#include "app/korvessa2_0/stats/history/QVFinishedRunSelector.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class RunJobDelta : public ExtraJobFixture {
protected:
    // Rows of a table in the order of their values.
    Rows sortedRows(const std::string& table, const std::vector<std::string>& columns,
                    const std::string& where = std::string())
    {
        Rows result = rows(table, columns, where);
        std::sort(result.begin(), result.end());
        return result;
    }

    // The finished compare-pair runs that stored delta partitions, as run ids.
    std::vector<std::string> deltaRunsFound()
    {
        DBConnection connection(*Persistence::instance());
        QVFinishedRunSelector search(connection);
        search.setLevel(2);
        search.setType(0);
        search.setMustUseDeltaProcessing(true);
        std::vector<std::string> found;
        EXPECT_EQ(search.select(), 0);
        for (const QVFinishedRun& run : search.results())
            found.push_back(std::to_string(run.getRunId()) + " base " + std::to_string(run.getDeltaRunId()));
        std::sort(found.begin(), found.end());
        return found;
    }
};

// The text without the blanks and line ends between elements.
std::string compact(const std::string& xml)
{
    std::string out;
    for (size_t i = 0; i < xml.size(); ++i) {
        out += xml[i];
        if (xml[i] == '>')
            while (i + 1 < xml.size() && (xml[i + 1] == ' ' || xml[i + 1] == '\n'))
                ++i;
    }
    return out;
}

// The count after a label of the report's row-hash statistics, per side.
std::vector<std::string> reportCounts(const std::string& report, const std::string& label)
{
    std::vector<std::string> counts;
    const std::string key = label + ": ";
    for (size_t at = report.find(key); at != std::string::npos; at = report.find(key, at + 1))
        counts.push_back(report.substr(at + key.size(), report.find('\n', at) - at - key.size()));
    return counts;
}

TEST_F(RunJobDelta, KorvagentSkipsAnUnchangedTableAndComparesAChangedOneInFull)
{
    start();
    makeTable("D", 3000);
    addPairJob("JD", "GD", "d1", "D", "src", "targ", true);
    const std::vector<std::string> deltaColumns = {"RUN_ID",         "SIDE",           "PARTITION_ID",
                                                   "PARTITION_NAME", "ROWS_PROCESSED", "ROWS_SKIPPED"};
    const std::vector<std::string> runColumns = {"RUN_ID", "NUM_ROWS_COMPARED", "NUM_ROWS_OOS", "DELTA_RUN_ID"};

    // First run: no base; every row is compared and each side's partition
    // recorded with the digest of its rows.
    const std::string first = runOnce("JD", true);
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", deltaColumns),
              (Rows{{first, "S ", "1", "D", "3000", "0"}, {first, "T ", "1", "D", "3000", "0"}}));
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS", runColumns), (Rows{{first, "3000", "0", "0"}}));
    const Rows firstIds = sortedRows("COMPARE_PAIR_DELTAS", {"CHANGE_ID"});
    ASSERT_EQ(firstIds.size(), 2u);
    EXPECT_EQ(firstIds[0], firstIds[1]) << "equal rows digest alike on both sides";

    // Second run, nothing changed: both sides skip their rows.
    const std::string second = runOnce("JD", true);
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", deltaColumns, "RUN_ID = " + second),
              (Rows{{second, "S ", "1", "D", "0", "3000"}, {second, "T ", "1", "D", "0", "3000"}}));
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS", runColumns, "RUN_ID = " + second), (Rows{{second, "0", "0", first}}));
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", {"CHANGE_ID"}, "RUN_ID = " + second), firstIds);
    const Rows report = rows("COMPARE_PAIR_RUNS", {"RPT_FILE_NAME"}, "RUN_ID = " + second);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(reportCounts(readFile(report[0][0]), "rows skipped"), (std::vector<std::string>{"3000", "3000"}));

    // A changed target row: that side sends its rows, so the unchanged
    // source's skip is not taken and the source is read whole too; only the
    // changed row is out of sync, found as in a run without delta.
    sqliteExec(tables_->file("target.db"), "UPDATE D SET B = 'changed' WHERE ID = 1234;");
    const std::string third = runOnce("JD", true);
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", deltaColumns, "RUN_ID = " + third),
              (Rows{{third, "S ", "1", "D", "3000", "0"}, {third, "T ", "1", "D", "3000", "0"}}));
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", {"CHANGE_ID"}, "RUN_ID = " + third + " AND SIDE = 'S '"),
              (Rows{firstIds[0]}))
        << "the source read whole records its unchanged content's id";
    const Rows thirdRun = rows("COMPARE_PAIR_RUNS", runColumns, "RUN_ID = " + third);
    ASSERT_EQ(thirdRun.size(), 1u);
    EXPECT_EQ(thirdRun[0][1], "3000");
    EXPECT_EQ(thirdRun[0][2], "1") << "only the changed row stays out of sync";
    EXPECT_EQ(thirdRun[0][3], second);
    EXPECT_EQ(rows("COMPARE_PAIR_STATS", {"COOS_TOTAL_ROWS"}, "RUN_ID = " + third), (Rows{{"1"}}))
        << "the confirm step saw the changed row alone";

    // Both sides changed alike: both compared in full, in sync, a new base.
    sqliteExec(tables_->file("source.db"), "UPDATE D SET B = 'changed' WHERE ID = 1234;");
    const std::string fourth = runOnce("JD", true);
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", deltaColumns, "RUN_ID = " + fourth),
              (Rows{{fourth, "S ", "1", "D", "3000", "0"}, {fourth, "T ", "1", "D", "3000", "0"}}));
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS", runColumns, "RUN_ID = " + fourth), (Rows{{fourth, "3000", "0", second}}))
        << "the third run had a row out of sync: the second stays the base";
    EXPECT_NE(sortedRows("COMPARE_PAIR_DELTAS", {"CHANGE_ID"}, "RUN_ID = " + fourth), firstIds);

    EXPECT_EQ(deltaRunsFound(), (std::vector<std::string>{first + " base 0", second + " base " + first,
                                                          third + " base " + second, fourth + " base " + second}));
}

// A host whose agent reports the partitions given (id, name, starting key)
// instead of korvagent's, answers "rqst-delta-info" itself with change ids
// that name the run ("<side><id>-r<n>" for its n-th answer) and counts
// beyond 32 bits (kClaimedRows a side, shared out among its partitions), and
// reports skipped rows in its statistics. It counts no
// row of its delta information as skipped: korvagent behind it sends them
// all, and rows an agent leaves out of a query that asked for every row would
// fail the side. Its answer to
// the last statistics request (the one after the delta information) comes
// late, after the merge has had every row.
using Partitions = std::vector<std::pair<int, std::string>>;
const uint64_t kClaimedRows = 10000000000ULL;
ScriptedHostProxy::Script partitionScript(char side, std::shared_ptr<Partitions> partitions,
                                          std::shared_ptr<int> answers)
{
    auto lastStats = std::make_shared<bool>(false);
    return [=](const std::string& request, bool forwarded, std::string& reply) {
        if (!forwarded && ScriptedHostProxy::isRequest(request, "rqst-delta-info")) {
            const int run = ++*answers;
            std::string xml = "<IPC code=\"0\"><partitions>";
            for (const auto& p : *partitions) {
                const std::string id = std::to_string(p.first);
                xml += "<partition-info partition-id=\"" + id + "\" name=\"P" + id + "\" physical-name=\"$V." + side +
                       id + "\" timestamp=\"2026-12-14 01:0" + std::to_string(run) + ":00\" change-id=\"" + side + id +
                       "-r" + std::to_string(run) + "\" rows-processed=\"" +
                       std::to_string(kClaimedRows / partitions->size()) +
                       "\" rows-skipped=\"0\" blocks-skipped=\"7\" partition-creation-id=\"c" + id +
                       "\" starting-key=\"" + p.second + "\"/>";
            }
            reply = xml + "</partitions></IPC>" + '\0';
            *lastStats = true;
            return true;
        }
        if (!forwarded)
            return false;
        if (ScriptedHostProxy::isRequest(request, "rqst-table-metadata")) {
            const size_t from = reply.find("<partitions>");
            const size_t to = reply.find("</partitions>");
            if (from != std::string::npos && to != std::string::npos) {
                std::string list = "<partitions>";
                for (const auto& p : *partitions)
                    list += "<partition-info partition-id=\"" + std::to_string(p.first) + "\" name=\"P" +
                            std::to_string(p.first) + "\" physical-name=\"$V." + side + std::to_string(p.first) +
                            "\" starting-key=\"" + p.second + "\"/>";
                reply.replace(from, to + 13 - from, list + "</partitions>");
            }
        } else if (ScriptedHostProxy::isRequest(request, "rqst-stats")) {
            const size_t at = reply.find("rows-skipped=\"0\"");
            if (at != std::string::npos)
                reply.replace(at, 16, "rows-skipped=\"5000000000\"");
            if (*lastStats) {
                *lastStats = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        }
        return true;
    };
}

TEST_F(RunJobDelta, ScriptedPartitionsAreRecordedAndSentBackByTheNextRun)
{
    start();
    makeTable("DS", 500);
    auto sourceAnswers = std::make_shared<int>(0);
    auto targetAnswers = std::make_shared<int>(0);
    auto sourcePartitions = std::make_shared<Partitions>(Partitions{{3, "A"}, {7, "M"}});
    ScriptedHostProxy source(sourceManager_->port(), partitionScript('S', sourcePartitions, sourceAnswers));
    ScriptedHostProxy target(targetManager_->port(),
                             partitionScript('T', std::make_shared<Partitions>(Partitions{{5, ""}}), targetAnswers));
    addConnection(21, "ssrc", source.port());
    addConnection(22, "starg", target.port());
    addPairJob("JS", "GS", "s1", "DS", "ssrc", "starg", true);

    // The table descriptions ask for partitions and the queries collect delta.
    const std::string first = runOnce("JS", true);
    std::vector<std::string> queries;
    for (const std::string& r : source.requests())
        if (ScriptedHostProxy::isRequest(r, "rqst-start-rh-query"))
            queries.push_back(r);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].find("collect-delta=\"true\""), std::string::npos) << queries[0];
    EXPECT_NE(queries[0].find("retrieve-partitions=\"true\""), std::string::npos) << queries[0];
    EXPECT_EQ(queries[0].find("<delta-processing"), std::string::npos) << "no base run yet";

    const std::vector<std::string> columns = {
        "RUN_ID",    "SIDE",      "PARTITION_ID",   "PARTITION_NAME", "PARTITION_PHYSICAL_NAME", "STARTING_KEY",
        "CHANGE_ID", "TIMESTAMP", "ROWS_PROCESSED", "ROWS_SKIPPED",   "BLOCK_SKIPPED",           "PARTITION_CHANGE_ID"};
    EXPECT_EQ(
        sortedRows("COMPARE_PAIR_DELTAS", columns, "RUN_ID = " + first),
        (Rows{
            {first, "S ", "3", "P3", "$V.S3", "A", "S3-r1", "2026-12-14 01:01:00", "5000000000", "0", "7", "c3"},
            {first, "S ", "7", "P7", "$V.S7", "M", "S7-r1", "2026-12-14 01:01:00", "5000000000", "0", "7", "c7"},
            {first, "T ", "5", "P5", "$V.T5", "NULL", "T5-r1", "2026-12-14 01:01:00", "10000000000", "0", "7", "c5"}}));
    const Rows report = rows("COMPARE_PAIR_RUNS", {"RPT_FILE_NAME"}, "RUN_ID = " + first);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(reportCounts(readFile(report[0][0]), "rows skipped"),
              (std::vector<std::string>{"5000000000", "5000000000"}))
        << readFile(report[0][0]);

    // The second run takes the first as its base and sends each side's
    // partitions back, counts cut to their low 32 bits, in its first query.
    // korvagent behind the hosts knows none of those change ids and sends
    // its rows, so each side is then read whole with a query of its own.
    auto queriesOf = [](const ScriptedHostProxy& host) {
        std::vector<std::string> sent;
        for (const std::string& r : host.requests())
            if (ScriptedHostProxy::isRequest(r, "rqst-start-rh-query"))
                sent.push_back(compact(r));
        return sent;
    };
    // A base lets rows stay out only when it compared every row its agents
    // read: the history takes the 500 rows compared as the claimed ones.
    const auto comparedAsClaimed = [this](const std::string& run) {
        repositoryExec("UPDATE COMPARE_PAIR_RUNS SET NUM_ROWS_COMPARED = " + std::to_string(kClaimedRows) +
                       " WHERE RUN_ID = " + run);
    };
    comparedAsClaimed(first);
    const size_t sourceBefore = queriesOf(source).size();
    const size_t targetBefore = queriesOf(target).size();
    const std::string second = runOnce("JS", true);
    EXPECT_EQ(rows("COMPARE_PAIR_RUNS", {"RUN_ID", "NUM_ROWS_OOS", "NUM_ERRORS", "DELTA_RUN_ID"}, "RUN_ID = " + second),
              (Rows{{second, "0", "0", first}}));
    const std::vector<std::string> sourceQueries = queriesOf(source);
    const std::vector<std::string> targetQueries = queriesOf(target);
    ASSERT_EQ(sourceQueries.size(), sourceBefore + 2);
    ASSERT_EQ(targetQueries.size(), targetBefore + 2);
    for (const std::string& query : {sourceQueries[sourceBefore], targetQueries[targetBefore]}) {
        EXPECT_NE(query.find("<delta-processing><partition-info partition-id=\"3\" change-id=\"S3-r1\" "
                             "partition-name=\"P3\" physical-name=\"$V.S3\" starting-key=\"A\" "
                             "timestamp=\"2026-12-14 01:01:00\" rows-processed=\"705032704\" rows-skipped=\"0\" "
                             "blocks-skipped=\"7\" partition-creation-id=\"c3\"/><partition-info "
                             "partition-id=\"7\" change-id=\"S7-r1\""),
                  std::string::npos)
            << query;
        EXPECT_NE(query.find("<delta-processing><partition-info partition-id=\"5\" change-id=\"T5-r1\" "
                             "partition-name=\"P5\" physical-name=\"$V.T5\" timestamp=\"2026-12-14 01:01:00\" "
                             "rows-processed=\"1410065408\""),
                  std::string::npos)
            << query;
    }
    for (const std::string& query : {sourceQueries.back(), targetQueries.back()})
        EXPECT_EQ(query.find("<delta-processing"), std::string::npos) << query;
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", {"CHANGE_ID"}, "RUN_ID = " + second),
              (Rows{{"S3-r2"}, {"S7-r2"}, {"T5-r2"}}));
    EXPECT_EQ(deltaRunsFound(), (std::vector<std::string>{first + " base 0", second + " base " + first}));

    // A source table with a partition its base run did not record cannot
    // continue from it: the run fails and records no partitions.
    comparedAsClaimed(second);
    sourcePartitions->push_back({9, "Z"});
    const std::string third = runOnce("JS", true);
    const Rows thirdRun = rows("COMPARE_PAIR_RUNS", {"RUN_ID", "NUM_ERRORS", "DELTA_RUN_ID"}, "RUN_ID = " + third);
    ASSERT_EQ(thirdRun.size(), 1u);
    EXPECT_NE(thirdRun[0][1], "0");
    EXPECT_EQ(thirdRun[0][2], second);
    EXPECT_TRUE(log_->contains("Delta processing partition count mismatch for s1")) << log_->text();
    EXPECT_EQ(sortedRows("COMPARE_PAIR_DELTAS", {"CHANGE_ID"}, "RUN_ID = " + third), Rows{});
    EXPECT_EQ(deltaRunsFound(), (std::vector<std::string>{first + " base 0", second + " base " + first}));
}

} // namespace
