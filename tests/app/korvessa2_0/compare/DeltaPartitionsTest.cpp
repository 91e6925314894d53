// The table's delta partitions against those the compare pair recorded.
#include <gtest/gtest.h>

#include <string>

#include "CompareFixtures.h"
#include "LogCapture.h"
#include "app/korvessa2_0/engine/TableInfo.h"

namespace {

// A partition as the pair recorded it: source chooses the side it belongs to, and an empty key is
// left out of the key comparison.
QVComparePairDeltas recorded(bool source, int32_t id, const std::string& name, const std::string& key)
{
    QVComparePairDeltas delta;
    delta.setSide(source);
    delta.setPartitionId(id);
    delta.setPartitionName(name);
    delta.setStartingKey(key);
    return delta;
}

DeltaInfo reported(int32_t id, const std::string& name, const std::string& key)
{
    DeltaInfo delta(id);
    delta.setName(name);
    delta.setStartingKey(key);
    return delta;
}

// One case: the pair's delta settings, whether the agent got delta information, the partitions on
// each side, the expected answer and a log line that must appear.
struct Check {
    const char* what;
    bool enabled;
    int32_t baseRun;
    bool agentOk;
    std::vector<QVComparePairDeltas> pairPartitions;
    std::vector<DeltaInfo> tablePartitions;
    bool expected;
    const char* message; // logged, or null
};

TEST(DeltaPartitionsTest, CheckTable)
{
    // Delta processing off, or a base run of 0, passes even when the agent failed; otherwise a
    // failed agent fails the check. Only partitions recorded for the table's side are matched, by
    // id. An extra or missing partition, another name or another non-empty key each fails with its
    // own message.
    const std::vector<Check> checks = {
        {"agent without delta information",
         true,
         12,
         false,
         {},
         {},
         false,
         "Agent could not retrieve delta processing information"},
        {"delta processing off", false, 12, false, {}, {}, true, nullptr},
        {"no base run", true, 0, false, {}, {}, true, nullptr},
        {"partitions match",
         true,
         12,
         true,
         {recorded(true, 1, "A", "k1"), recorded(false, 9, "Z", "")},
         {reported(1, "A", "k1")},
         true,
         nullptr},
        {"empty recorded key is not compared",
         true,
         12,
         true,
         {recorded(true, 1, "A", "")},
         {reported(1, "A", "other")},
         true,
         nullptr},
        {"table partition the pair does not list",
         true,
         12,
         true,
         {recorded(true, 1, "A", "")},
         {reported(1, "A", ""), reported(2, "B", "")},
         false,
         "Delta processing partition count mismatch for P1"},
        {"pair partition the agent did not report",
         true,
         12,
         true,
         {recorded(true, 3, "C", "")},
         {reported(1, "A", "")},
         false,
         "Delta processing partition count mismatch for P1"},
        {"starting key differs",
         true,
         12,
         true,
         {recorded(true, 1, "A", "k1")},
         {reported(1, "A", "k2")},
         false,
         "Delta partition key mismatch for P1"},
        {"name differs",
         true,
         12,
         true,
         {recorded(true, 1, "A", "")},
         {reported(1, "B", "")},
         false,
         "Delta partition name mismatch for P1"},
        {"only the other side recorded",
         true,
         12,
         true,
         {recorded(false, 1, "A", "")},
         {reported(1, "A", ""), reported(2, "B", "")},
         true,
         nullptr},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.what);
        // An empty PairColumns gives pair P1, whose name appears in the mismatch messages.
        QVComparePair pair = pairOf({});
        pair.setDeltaProcessingEnabled(c.enabled);
        pair.setDeltaRunId(c.baseRun);
        for (const QVComparePairDeltas& d : c.pairPartitions)
            pair.getDeltaPartitions().push_back(d);
        TableInfo table("T");
        // As the source table it ignores partitions recorded with side false, such as id 9 in the
        // matching case.
        table.setSource(true);
        table.setDeltaProcessingOk(c.agentOk);
        for (const DeltaInfo& d : c.tablePartitions)
            table.getDeltaInfo().push_back(d);
        // A fresh capture for each case keeps one case's messages out of the next case's search.
        LogCapture log;
        EXPECT_EQ(c.expected, table.checkDeltaPartitions(pair));
        // A null message means the log is not inspected for that case.
        if (c.message != nullptr) {
            EXPECT_TRUE(log.contains(c.message)) << log.text();
        }
    }
}

} // namespace
