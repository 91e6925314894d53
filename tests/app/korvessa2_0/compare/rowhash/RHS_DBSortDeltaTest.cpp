// The two database-sorted row-hash streams of a delta-processing pair against
// scripted agents: an agent's skip of unchanged rows stands only when the
// other side's agent skipped too; where the other side sends rows, the
// skipped side is asked again without the base's change ids and sends every
// row; where the other side fails, the skipped side ends without waiting for
// ever.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "RowImage.h"
#include "ScriptedAgentHost.h"
#include "app/korvessa2_0/compare/rowhash/DeltaSkipDecision.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

using Reply = ScriptedAgentHost::Reply;

// What a side's agent does with a query that carries the base's change id.
enum class Agent { Skips, SendsRows, Fails };

// The base change id of partition 1 on both sides, and a changed one.
const char* const kBase = "v1-base";
const char* const kChanged = "v1-changed";

// Rows with keys from to last, as an agent's block carries them.
std::string rowsFrom(int from, int last)
{
    std::string bytes;
    for (int i = from; i <= last; ++i) {
        const std::vector<unsigned char> image =
            rowImage({value(0, std::to_string(i)), value(COLCMP_ROW_HASH_COLUMN, "hash")});
        const uint32_t length = uint32_t(image.size());
        bytes += char(length >> 24);
        bytes += char(length >> 16);
        bytes += char(length >> 8);
        bytes += char(length);
        bytes.append(image.begin(), image.end());
    }
    return bytes;
}

// The table description of T with the partition-info elements given.
Reply metadata(const std::string& partitions)
{
    return ScriptedAgentHost::text(
        "<IPC code=\"0\"><table-info name=\"T\" delta-processing-ok=\"true\"><columns>"
        "<col name=\"ID\" idx=\"0\" typenum=\"3001\"/></columns><unique-indexes><index name=\"PK\" "
        "type=\"pk\"><col name=\"ID\" idx=\"0\"/></index></unique-indexes><partitions>" +
        partitions + "</partitions></table-info></IPC>");
}

Reply block(const std::string& payload)
{
    return Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + payload};
}

// One side's agent over a table of three rows with one delta partition. A
// query with the base's change id is answered as `first` says; a query
// without it sends the rows. A skipping agent sets `skipped` as it answers
// the delta information; a failing one fails only once `skipped` is set, so
// that the other side's reader has its query under way. An unchanged
// partition is reported under `baseId`.
ScriptedAgentHost::Script sideScript(Agent first, std::shared_ptr<std::atomic<bool>> skipped,
                                     const std::string& baseId = kBase)
{
    auto withBase = std::make_shared<bool>(false);
    auto blocks = std::make_shared<int>(0);
    return [=](const std::string& request) {
        if (ScriptedAgentHost::isRequest(request, "rqst-table-metadata"))
            return metadata("<partition-info partition-id=\"1\" name=\"T\"/>");
        if (ScriptedAgentHost::isRequest(request, "rqst-start-rh-query")) {
            *withBase = request.find("<delta-processing") != std::string::npos;
            *blocks = 0;
            return ScriptedAgentHost::ok();
        }
        const bool skips = *withBase && first == Agent::Skips;
        if (ScriptedAgentHost::isRequest(request, "rqst-get-next-block")) {
            if (*withBase && first == Agent::Fails) {
                while (!skipped->load())
                    std::this_thread::yield();
                return ScriptedAgentHost::text("<IPC code=\"2\" msg=\"the table cannot be read\"/>");
            }
            return block(skips || (*blocks)++ > 0 ? std::string() : rowsFrom(1, 3));
        }
        if (ScriptedAgentHost::isRequest(request, "rqst-delta-info")) {
            if (skips)
                *skipped = true;
            return ScriptedAgentHost::text(std::string("<IPC code=\"0\"><partitions><partition-info partition-id=\"1\" "
                                                       "change-id=\"") +
                                           (skips || first != Agent::SendsRows ? baseId : kChanged) +
                                           "\" rows-processed=\"" + (skips ? "0" : "3") + "\" rows-skipped=\"" +
                                           (skips ? "3" : "0") + "\"/></partitions></IPC>");
        }
        if (ScriptedAgentHost::isRequest(request, "rqst-stats"))
            return ScriptedAgentHost::text("<IPC code=\"0\"><stats rows=\"3\"/></IPC>");
        return ScriptedAgentHost::ok();
    };
}

QVComparePairDeltas basePartition(bool source)
{
    QVComparePairDeltas delta;
    delta.setRunId(5);
    delta.setSide(source);
    delta.setPartitionId(1);
    delta.setPartitionName("T");
    delta.setChangeId(kBase);
    return delta;
}

WorkItem deltaItem(uint16_t sourcePort, uint16_t targetPort)
{
    QVColumn id("ID");
    id.setFormat(QVFormat::Number);
    QVComparePair pair;
    pair.setName("pairT");
    pair.setSrcTableName("T");
    pair.setTargTableName("T");
    pair.getKeyColumnPairs().append(QVColumnPair(id, id));
    pair.setDeltaProcessingEnabled(true);
    pair.setDeltaRunId(5);
    pair.getDeltaPartitions() = {basePartition(true), basePartition(false)};
    WorkItem item(pair);
    for (int side = 0; side < 2; ++side) {
        QVConnection connection;
        connection.setMgrName("127.0.0.1");
        connection.setPort(side == 0 ? sourcePort : targetPort);
        connection.setType("sarvex");
        connection.setAttribute(QVConnection::Username, "user");
        side == 0 ? item.setSrcConnection(connection) : item.setTargConnection(connection);
    }
    item.setRunId(RunID(7, 1, 2));
    return item;
}

// The two streams of a pair, sharing one skip decision, connected and
// started; false (with a test failure) when either could not.
bool startPair(RHS& source, RHS& target)
{
    const DeltaSkipDecision decision;
    source.shareDeltaSkipDecision(decision);
    target.shareDeltaSkipDecision(decision);
    for (RHS* stream : {&source, &target}) {
        if (stream->connect() != 0 || stream->start() != 0) {
            ADD_FAILURE() << stream->getErrorText();
            return false;
        }
    }
    return true;
}

// The rows a stream hands out until its end.
int rowsOf(RHS& stream)
{
    int rows = 0;
    for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow())
        ++rows;
    return rows;
}

// The row-hash queries an agent was sent, as "with base" / "whole".
std::vector<std::string> queries(const ScriptedAgentHost& host)
{
    std::vector<std::string> sent;
    for (const std::string& r : host.agentRequests())
        if (ScriptedAgentHost::isRequest(r, "rqst-start-rh-query"))
            sent.push_back(r.find("<delta-processing") != std::string::npos ? "with base" : "whole");
    return sent;
}

TEST(RHS_DBSortDelta, ASkipStandsOnlyWhereTheOtherSideSkippedToo)
{
    const struct {
        const char* name;
        Agent target;
        int sourceRows, targetRows;
        std::vector<std::string> sourceQueries;
        bool targetFails;
    } cases[] = {
        {"both skip", Agent::Skips, 0, 0, {"with base"}, false},
        {"the target sends rows", Agent::SendsRows, 3, 3, {"with base", "whole"}, false},
        {"the target fails", Agent::Fails, 0, 0, {"with base"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto sourceSkipped = std::make_shared<std::atomic<bool>>(false);
        ScriptedAgentHost sourceHost(sideScript(Agent::Skips, sourceSkipped));
        ScriptedAgentHost targetHost(sideScript(c.target, sourceSkipped));
        WorkItem item = deltaItem(sourceHost.managerPort(), targetHost.managerPort());
        RHS_DBSort source(0, item);
        RHS_DBSort target(1, item);
        ASSERT_TRUE(startPair(source, target));
        EXPECT_EQ(c.sourceRows, rowsOf(source));
        EXPECT_EQ(c.targetRows, rowsOf(target));
        EXPECT_FALSE(source.hasError()) << source.getErrorText();
        EXPECT_EQ(c.targetFails, target.hasError()) << target.getErrorText();
        EXPECT_EQ(c.sourceQueries, queries(sourceHost));
        // The change id recorded is what the source's agent reported last.
        ASSERT_EQ(1u, source.getTableInfo().getDeltaInfo().size());
        EXPECT_EQ(kBase, source.getTableInfo().getDeltaInfo()[0].getChangeId());
        EXPECT_EQ(c.sourceRows == 0 ? 3 : 0, source.getTableInfo().getDeltaInfo()[0].getRowsSkipped());
    }
}

// The skip counts of the query with the base are not read into the whole
// read that follows it: an agent that says nothing of rows skipped in its
// answer to the whole query skipped none of them.
TEST(RHS_DBSortDelta, AWholeReadAfterASkipKeepsNoCountOfTheSkippedRows)
{
    LogCapture log;
    auto sourceSkipped = std::make_shared<std::atomic<bool>>(false);
    auto whole = std::make_shared<bool>(false);
    const ScriptedAgentHost::Script skips = sideScript(Agent::Skips, sourceSkipped);
    ScriptedAgentHost sourceHost([=](const std::string& request) {
        if (ScriptedAgentHost::isRequest(request, "rqst-start-rh-query"))
            *whole = request.find("<delta-processing") == std::string::npos;
        if (*whole && ScriptedAgentHost::isRequest(request, "rqst-delta-info"))
            return ScriptedAgentHost::text(std::string("<IPC code=\"0\"><partitions><partition-info partition-id=\"1\" "
                                                       "change-id=\"") +
                                           kBase + "\" rows-processed=\"3\"/></partitions></IPC>");
        return skips(request);
    });
    ScriptedAgentHost targetHost(sideScript(Agent::SendsRows, sourceSkipped));
    WorkItem item = deltaItem(sourceHost.managerPort(), targetHost.managerPort());
    RHS_DBSort source(0, item);
    RHS_DBSort target(1, item);
    ASSERT_TRUE(startPair(source, target));
    EXPECT_EQ(3, rowsOf(source));
    EXPECT_EQ(3, rowsOf(target));
    EXPECT_FALSE(source.hasError()) << source.getErrorText();
    EXPECT_EQ((std::vector<std::string>{"with base", "whole"}), queries(sourceHost));
    ASSERT_EQ(1u, source.getTableInfo().getDeltaInfo().size());
    EXPECT_EQ(0, source.getTableInfo().getDeltaInfo()[0].getRowsSkipped());
}

// Each side's agent is measured against that side's own base records: where
// the two sides' change ids differ, agents that both report their own side's
// ids unchanged leave every row out, with no second query.
TEST(RHS_DBSortDelta, EachSideIsMeasuredAgainstItsOwnBaseRecords)
{
    LogCapture log;
    auto skipped = std::make_shared<std::atomic<bool>>(false);
    ScriptedAgentHost sourceHost(sideScript(Agent::Skips, skipped, "s-base"));
    ScriptedAgentHost targetHost(sideScript(Agent::Skips, skipped, "t-base"));
    WorkItem item = deltaItem(sourceHost.managerPort(), targetHost.managerPort());
    QVComparePairDeltas sourceBase = basePartition(true);
    QVComparePairDeltas targetBase = basePartition(false);
    sourceBase.setChangeId("s-base");
    targetBase.setChangeId("t-base");
    item.getComparePair().getDeltaPartitions() = {sourceBase, targetBase};
    RHS_DBSort source(0, item);
    RHS_DBSort target(1, item);
    ASSERT_TRUE(startPair(source, target));
    EXPECT_EQ(0, rowsOf(source));
    EXPECT_EQ(0, rowsOf(target));
    EXPECT_FALSE(source.hasError()) << source.getErrorText();
    EXPECT_FALSE(target.hasError()) << target.getErrorText();
    EXPECT_EQ(std::vector<std::string>{"with base"}, queries(sourceHost));
    EXPECT_EQ(std::vector<std::string>{"with base"}, queries(targetHost));
}

// A stream given no partner never takes its agent's skip alone.
TEST(RHS_DBSortDelta, AStreamWithoutAPartnerReadsWholeAfterASkip)
{
    LogCapture log;
    ScriptedAgentHost host(sideScript(Agent::Skips, std::make_shared<std::atomic<bool>>(false)));
    RHS_DBSort source(0, deltaItem(host.managerPort(), host.managerPort()));
    ASSERT_EQ(0, source.connect()) << source.getErrorText();
    ASSERT_EQ(0, source.start()) << source.getErrorText();
    EXPECT_EQ(3, rowsOf(source));
    EXPECT_FALSE(source.hasError()) << source.getErrorText();
    EXPECT_EQ((std::vector<std::string>{"with base", "whole"}), queries(host));
}

// Agents that split their table into two partitions and answer a query with
// the base's change ids partition by partition. Rows stay out only where both
// sides left out all of theirs; a side whose agent left out anything else is
// read again whole, in a new agent session, and hands out every row.
namespace partitioned {

// What an agent does with one partition of a query that carries the base.
enum class Part {
    Unchanged, // skips it: the base's change id, its rows counted as skipped
    Changed, // sends its rows under a new change id
    SkippedUnderNewId, // sends nothing, counts its rows as skipped, reports a new change id
};

struct SideAgent {
    Part first, second;
};

// A strict agent: one row-hash query per session, as a first read starts
// (session, log-on, table metadata, query); a second query in the same
// session is refused.
ScriptedAgentHost::Script script(SideAgent agent)
{
    struct State {
        bool queried = false, withBase = false;
        int next = 0; // the partition whose rows the next block sends
    };
    auto state = std::make_shared<State>();
    return [=](const std::string& request) {
        State& s = *state;
        const Part parts[2] = {agent.first, agent.second};
        if (ScriptedAgentHost::isRequest(request, "rqst-session")) {
            s = State();
            return ScriptedAgentHost::ok();
        }
        if (ScriptedAgentHost::isRequest(request, "rqst-table-metadata"))
            return metadata(
                "<partition-info partition-id=\"1\" name=\"T1\"/><partition-info partition-id=\"2\" name=\"T2\"/>");
        if (ScriptedAgentHost::isRequest(request, "rqst-start-rh-query")) {
            if (s.queried)
                return ScriptedAgentHost::text("<IPC code=\"2\" msg=\"one row-hash query per session\"/>");
            s.queried = true;
            s.withBase = request.find("<delta-processing") != std::string::npos;
            s.next = 1;
            return ScriptedAgentHost::ok();
        }
        auto sends = [&](int partition) { return !s.withBase || parts[partition - 1] == Part::Changed; };
        if (ScriptedAgentHost::isRequest(request, "rqst-get-next-block")) {
            while (s.next <= 2 && !sends(s.next))
                ++s.next;
            if (s.next > 2)
                return block(std::string());
            const int partition = s.next++;
            return block(rowsFrom(3 * partition - 2, 3 * partition));
        }
        if (ScriptedAgentHost::isRequest(request, "rqst-delta-info")) {
            std::string xml = "<IPC code=\"0\"><partitions>";
            for (int partition = 1; partition <= 2; ++partition) {
                const Part part = parts[partition - 1];
                const bool skipped = s.withBase && part != Part::Changed;
                const bool sameId = !(part == Part::Changed || part == Part::SkippedUnderNewId);
                xml += "<partition-info partition-id=\"" + std::to_string(partition) + "\" change-id=\"" +
                       (sameId ? kBase : kChanged) + "\" rows-processed=\"" + (skipped ? "0" : "3") +
                       "\" rows-skipped=\"" + (skipped ? "3" : "0") + "\"/>";
            }
            return ScriptedAgentHost::text(xml + "</partitions></IPC>");
        }
        if (ScriptedAgentHost::isRequest(request, "rqst-stats"))
            return ScriptedAgentHost::text("<IPC code=\"0\"><stats rows=\"6\"/></IPC>");
        return ScriptedAgentHost::ok();
    };
}

QVComparePairDeltas basePartition(bool source, int partition)
{
    QVComparePairDeltas delta;
    delta.setRunId(5);
    delta.setSide(source);
    delta.setPartitionId(partition);
    delta.setPartitionName("T" + std::to_string(partition));
    delta.setChangeId(kBase);
    return delta;
}

} // namespace partitioned

TEST(RHS_DBSortDelta, RowsStayOutOnlyWhereBothSidesLeftOutAllOfTheirs)
{
    using partitioned::Part;
    const Part U = Part::Unchanged, C = Part::Changed, N = Part::SkippedUnderNewId;
    const struct {
        const char* name;
        partitioned::SideAgent source, target;
        int rows; // each side hands out
        std::vector<std::string> sourceQueries, targetQueries;
    } cases[] = {
        {"both sides unchanged", {U, U}, {U, U}, 0, {"with base"}, {"with base"}},
        {"one partition changed on one side", {U, C}, {U, U}, 6, {"with base", "whole"}, {"with base", "whole"}},
        {"one partition changed on both sides", {C, U}, {U, C}, 6, {"with base", "whole"}, {"with base", "whole"}},
        {"rows skipped under a new change id", {U, N}, {U, U}, 6, {"with base", "whole"}, {"with base", "whole"}},
        {"rows skipped under new change ids on both sides",
         {N, N},
         {N, U},
         6,
         {"with base", "whole"},
         {"with base", "whole"}},
        {"everything changed on both sides", {C, C}, {C, C}, 6, {"with base", "whole"}, {"with base", "whole"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ScriptedAgentHost sourceHost(partitioned::script(c.source));
        ScriptedAgentHost targetHost(partitioned::script(c.target));
        WorkItem item = deltaItem(sourceHost.managerPort(), targetHost.managerPort());
        item.getComparePair().getDeltaPartitions() = {
            partitioned::basePartition(true, 1), partitioned::basePartition(true, 2),
            partitioned::basePartition(false, 1), partitioned::basePartition(false, 2)};
        RHS_DBSort source(0, item);
        RHS_DBSort target(1, item);
        ASSERT_TRUE(startPair(source, target));
        EXPECT_EQ(c.rows, rowsOf(source));
        EXPECT_EQ(c.rows, rowsOf(target));
        EXPECT_FALSE(source.hasError()) << source.getErrorText();
        EXPECT_FALSE(target.hasError()) << target.getErrorText();
        EXPECT_EQ(c.sourceQueries, queries(sourceHost));
        EXPECT_EQ(c.targetQueries, queries(targetHost));
        // Each query had an agent session of its own.
        EXPECT_EQ(int(c.sourceQueries.size()), sourceHost.agentConnections());
        EXPECT_EQ(int(c.targetQueries.size()), targetHost.agentConnections());
    }
}

// An agent that leaves rows out of a query that asked for every row is an
// error, never a smaller table.
TEST(RHS_DBSortDelta, RowsLeftOutOfAWholeQueryFailTheSide)
{
    LogCapture log;
    ScriptedAgentHost host([](const std::string& request) {
        if (ScriptedAgentHost::isRequest(request, "rqst-table-metadata"))
            return metadata("<partition-info partition-id=\"1\" name=\"T\"/>");
        if (ScriptedAgentHost::isRequest(request, "rqst-get-next-block"))
            return block(std::string());
        if (ScriptedAgentHost::isRequest(request, "rqst-delta-info"))
            return ScriptedAgentHost::text("<IPC code=\"0\"><partitions><partition-info partition-id=\"1\" "
                                           "change-id=\"v1-base\" rows-processed=\"0\" rows-skipped=\"3\"/>"
                                           "</partitions></IPC>");
        if (ScriptedAgentHost::isRequest(request, "rqst-stats"))
            return ScriptedAgentHost::text("<IPC code=\"0\"><stats rows=\"3\"/></IPC>");
        return ScriptedAgentHost::ok();
    });
    WorkItem item = deltaItem(host.managerPort(), host.managerPort());
    // The first run of a delta pair: no base, so the query asks for every row.
    item.getComparePair().setDeltaRunId(0);
    item.getComparePair().getDeltaPartitions().clear();
    RHS_DBSort source(0, item);
    ASSERT_EQ(0, source.connect()) << source.getErrorText();
    ASSERT_EQ(0, source.start()) << source.getErrorText();
    EXPECT_EQ(0, rowsOf(source));
    EXPECT_TRUE(source.hasError());
    EXPECT_NE(std::string::npos, source.getErrorText().find("left out 3 rows")) << source.getErrorText();
}

} // namespace
