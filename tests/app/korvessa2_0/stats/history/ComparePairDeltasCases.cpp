// Delta-partition rows on a fresh repository of each kind: insert with its
// NULL and empty texts and 64-bit counters, loadAll's order and side codes,
// the requests that write or read nothing, and a failed insert inside the
// run's history transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "RunHistoryCases.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"
#include "support/RepositoryTestSupport.h"

namespace {

// Builds an unsaved delta record on c with fixed group id 10, pair id 100, group number 1 and pair
// number 2. Its partition name is the side letter and the id, so source with -4 gives "S-4".
QVComparePairDeltas partition(const DBConnection& c, uint32_t runId, bool source, int32_t partitionId)
{
    QVComparePairDeltas d;
    d.setConnection(c);
    d.setRunId(runId);
    d.setGroupId(10);
    d.setComparePairId(100);
    d.setGroupNum(1);
    d.setComparePairNum(2);
    d.setSide(source);
    d.setPartitionId(partitionId);
    d.setPartitionName(std::string(source ? "S" : "T") + std::to_string(partitionId));
    return d;
}

// "NULL" or the text of each named column of the rows of run runId.
std::vector<std::string> columns(korvtest::TestRepository& repo, uint32_t runId, const std::vector<std::string>& names)
{
    DBConnection c(repo.persistence());
    RWDBTable t = c.table("COMPARE_PAIR_DELTAS");
    RWDBSelector s = c.selector();
    for (const std::string& n : names)
        s << t[n];
    s.where(t["RUN_ID"] == runId);
    DBSelectorReader r = c.reader(s);
    std::vector<std::string> values;
    while (c.fetch(r) > 0)
        for (const std::string& n : names)
            values.push_back(r[n].isNull() ? "NULL" : r[n].asString());
    return values;
}

// Rows of the table, all runs.
size_t rowCount(korvtest::TestRepository& repo)
{
    DBConnection c(repo.persistence());
    RWDBTable t = c.table("COMPARE_PAIR_DELTAS");
    RWDBSelector s = c.selector();
    s << t["RUN_ID"];
    DBSelectorReader r = c.reader(s);
    size_t rows = 0;
    while (c.fetch(r) > 0)
        ++rows;
    return rows;
}

std::vector<std::string> names(const std::vector<QVComparePairDeltas>& list)
{
    std::vector<std::string> out;
    for (const QVComparePairDeltas& d : list)
        out.push_back(d.getPartitionName());
    return out;
}

} // namespace

TEST_P(RunHistoryCases, DeltaInsertTextsCountersAndRefusals)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());

    QVComparePairDeltas bare = partition(c, 5, false, 1);
    bare.setPartitionName("");
    // Each counter needs more than 32 bits, or at least its top bit, so it shows that the full
    // 64-bit values survive insert and loadAll.
    bare.setRowsProcessed((uint64_t(1) << 31) + 5);
    bare.setRowsSkipped(uint64_t(1) << 40);
    bare.setBlocksSkipped((uint64_t(1) << 32) + 1);
    ASSERT_EQ(bare.insert(), 0);
    // The empty partition name and the unset timestamp, physical name, starting key and partition
    // change id are stored as NULL. The unset change id is stored as an empty string, and side
    // false as "T ".
    EXPECT_EQ(columns(repo, 5,
                      {"TIMESTAMP", "PARTITION_PHYSICAL_NAME", "STARTING_KEY", "PARTITION_NAME", "PARTITION_CHANGE_ID",
                       "CHANGE_ID", "SIDE"}),
              (std::vector<std::string>{"NULL", "NULL", "NULL", "NULL", "NULL", "", "T "}));

    QVComparePairDeltas full = partition(c, 6, true, -4);
    full.setPartitionPhysicalName("$DATA.P4");
    full.setChangeId("c7");
    full.setTimestamp("2024-01-02 03:04:05.678");
    full.setStartingKey("key 0001");
    full.setPartitionChangeId("pc9");
    ASSERT_EQ(full.insert(), 0);
    EXPECT_EQ(columns(repo, 6, {"SIDE"}), std::vector<std::string>{"S "});

    std::vector<QVComparePairDeltas> loaded;
    // loadAll reads the rows of run 5 with compare-pair id 100, the id partition() sets, and
    // replaces the vector's contents.
    ASSERT_EQ(QVComparePairDeltas::loadAll(c, 5, 100, loaded), 0);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].getRowsProcessed(), (uint64_t(1) << 31) + 5);
    EXPECT_EQ(loaded[0].getRowsSkipped(), uint64_t(1) << 40);
    EXPECT_EQ(loaded[0].getBlocksSkipped(), (uint64_t(1) << 32) + 1);
    // The NULL columns come back as empty strings.
    EXPECT_EQ(loaded[0].getPartitionName() + loaded[0].getTimestamp() + loaded[0].getChangeId(), "");
    EXPECT_FALSE(loaded[0].getSide());

    // The same vector is reused: it holds only run 6's record afterwards, so earlier contents are
    // not kept.
    ASSERT_EQ(QVComparePairDeltas::loadAll(c, 6, 100, loaded), 0);
    ASSERT_EQ(loaded.size(), 1u);
    const QVComparePairDeltas& back = loaded[0];
    EXPECT_EQ(back.getRunId(), 6u);
    EXPECT_EQ(back.getGroupId(), 10u);
    EXPECT_EQ(back.getComparePairId(), 100u);
    EXPECT_EQ(back.getGroupNum(), 1u);
    EXPECT_EQ(back.getComparePairNum(), 2u);
    EXPECT_TRUE(back.getSide());
    EXPECT_EQ(back.getPartitionId(), -4);
    EXPECT_EQ(back.getPartitionName(), "S-4");
    EXPECT_EQ(back.getPartitionPhysicalName(), "$DATA.P4");
    EXPECT_EQ(back.getChangeId(), "c7");
    EXPECT_EQ(back.getTimestamp(), "2024-01-02 03:04:05.678");
    EXPECT_EQ(back.getStartingKey(), "key 0001");
    EXPECT_EQ(back.getPartitionChangeId(), "pc9");

    // Run id 0 and a record on an unconnected connection write nothing.
    const size_t before = rowCount(repo);
    // A zero run id returns 2, while a connection that is not valid returns 1; neither adds a row.
    EXPECT_EQ(partition(c, 0, true, 1).insert(), 2);
    QVComparePairDeltas unconnected = partition(c, 7, true, 1);
    unconnected.setConnection(DBConnection());
    EXPECT_EQ(unconnected.insert(), 1);
    // A loaded record holds an unconnected connection of its own.
    EXPECT_FALSE(back.getConnection().isValid());
    // A copy of a loaded record is refused until it is given a live connection. It then inserts a
    // second row with the same values, which rowCount shows.
    QVComparePairDeltas reloaded = back;
    EXPECT_EQ(reloaded.insert(), 1);
    EXPECT_EQ(rowCount(repo), before);
    reloaded.setConnection(c);
    EXPECT_EQ(reloaded.insert(), 0);
    EXPECT_EQ(rowCount(repo), before + 1);
}

TEST_P(RunHistoryCases, DeltaLoadAllOrderSidesAndRefusals)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    DBConnection c(repo.persistence());
    // Source partitions 2, 1 and target partitions 1, 2, in mixed order, and
    // rows of another run and of another compare pair.
    ASSERT_EQ(partition(c, 5, false, 2).insert(), 0);
    ASSERT_EQ(partition(c, 5, true, 2).insert(), 0);
    ASSERT_EQ(partition(c, 5, false, 1).insert(), 0);
    ASSERT_EQ(partition(c, 5, true, 1).insert(), 0);
    ASSERT_EQ(partition(c, 6, true, 3).insert(), 0);
    QVComparePairDeltas otherPair = partition(c, 5, true, 0);
    otherPair.setComparePairId(101);
    ASSERT_EQ(otherPair.insert(), 0);

    std::vector<QVComparePairDeltas> list;
    // Run 6's row and pair 101's row are left out, and the four rows come back as S1, S2, T1, T2
    // rather than in insert order.
    ASSERT_EQ(QVComparePairDeltas::loadAll(c, 5, 100, list), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"S1", "S2", "T1", "T2"}));

    // What was loaded stays on a request that reads nothing.
    struct Refusal {
        DBConnection connection;
        uint32_t runId, pairId;
        int status;
    };
    // Zero run id, zero pair id and a connection that is not valid are each refused without
    // touching list, so it still holds the four records.
    for (const Refusal& r : {Refusal{c, 0, 100, 2}, Refusal{c, 5, 0, 2}, Refusal{DBConnection(), 5, 100, 1}}) {
        EXPECT_EQ(QVComparePairDeltas::loadAll(r.connection, r.runId, r.pairId, list), r.status);
        EXPECT_EQ(list.size(), 4u);
    }
    // A valid request that matches no rows succeeds and empties the list.
    ASSERT_EQ(QVComparePairDeltas::loadAll(c, 77, 100, list), 0);
    EXPECT_TRUE(list.empty());

    // Side codes: a trimmed "S" is the source, anything else the target.
    for (const char* side : {"S", "T", "X "})
        ASSERT_TRUE(repo.exec(std::string("INSERT INTO COMPARE_PAIR_DELTAS (RUN_ID, GROUP_ID, "
                                          "COMPARE_PAIR_ID, GROUP_NUM, COMPARE_PAIR_NUM, "
                                          "PARTITION_NAME, SIDE, PARTITION_ID, ROWS_PROCESSED, "
                                          "ROWS_SKIPPED, BLOCK_SKIPPED) VALUES (8, 10, 100, 1, 2, '") +
                              side + "', '" + side + "', 1, 0, 0, 0)"));
    ASSERT_EQ(QVComparePairDeltas::loadAll(c, 8, 100, list), 0);
    ASSERT_EQ(list.size(), 3u);
    for (const QVComparePairDeltas& d : list)
        EXPECT_EQ(d.getSide(), d.getPartitionName() == "S") << d.getPartitionName();
}

TEST_P(RunHistoryCases, DeltaInsertFailureRollsBackTheRunsTransaction)
{
    KORV_TEST_REPOSITORY(repo, GetParam(), 4);
    // Without the table the insert inside the transaction fails.
    ASSERT_TRUE(repo.exec("DROP TABLE COMPARE_PAIR_DELTAS"));
    DBConnection c(repo.persistence());
    const size_t mark = korvtest::logMark();
    {
        DBTransaction run(c);
        ASSERT_FALSE(run.beginFailed());
        // The failed insert returns 1, and the transaction it ran in can no longer commit.
        EXPECT_EQ(partition(c, 5, true, 1).insert(), 1);
        EXPECT_FALSE(run.commit().isValid());
    }
    // Only log lines written after mark are searched, so older output cannot satisfy the check.
    EXPECT_TRUE(korvtest::logContains(mark, "Attempting to commit a rolled back transaction"));
}
