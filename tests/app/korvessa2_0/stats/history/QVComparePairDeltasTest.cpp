// The delta-partition record in memory: a new record, every field kept, and
// copies sharing one body.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/korvessa2_0/stats/history/QVComparePairDeltas.h"

namespace {

TEST(QVComparePairDeltasTest, NewRecordIsZeroAndUnconnected)
{
    // A new record starts with zero numbers, a false side and empty strings; the string check
    // compares all six joined together against "".
    QVComparePairDeltas record;
    EXPECT_EQ(record.getRunId(), 0u);
    EXPECT_EQ(record.getGroupId(), 0u);
    EXPECT_EQ(record.getComparePairId(), 0u);
    EXPECT_EQ(record.getGroupNum(), 0u);
    EXPECT_EQ(record.getComparePairNum(), 0u);
    EXPECT_EQ(record.getPartitionId(), 0);
    EXPECT_FALSE(record.getSide());
    EXPECT_EQ(record.getRowsProcessed(), 0u);
    EXPECT_EQ(record.getRowsSkipped(), 0u);
    EXPECT_EQ(record.getBlocksSkipped(), 0u);
    EXPECT_EQ(record.getPartitionName() + record.getPartitionPhysicalName() + record.getChangeId() +
                  record.getTimestamp() + record.getStartingKey() + record.getPartitionChangeId(),
              "");
    const DBConnection connection = record.getConnection();
    EXPECT_TRUE(connection.RWHandleBase::isValid()); // a connection object of its own
    EXPECT_FALSE(connection.isValid()); // not connected to a repository
}

TEST(QVComparePairDeltasTest, CopiesShareEveryField)
{
    QVComparePairDeltas record;
    // The copy is made before any setter runs, yet it sees every later value, so it shares state
    // with the original. The values test the type limits: 4000000000 is above INT32_MAX
    // (2147483647), the partition id is negative, and BLOCKS_SKIPPED is UINT64_MAX.
    QVComparePairDeltas copy(record);
    record.setRunId(4000000000u);
    record.setGroupId(2);
    record.setComparePairId(3);
    record.setGroupNum(4);
    record.setComparePairNum(5);
    record.setPartitionName("p");
    record.setSide(true);
    record.setPartitionPhysicalName("$DATA.P");
    record.setPartitionId(-6);
    record.setChangeId("c7");
    record.setTimestamp("2024-01-02 03:04:05.678");
    record.setStartingKey("k");
    record.setRowsProcessed(uint64_t(1) << 40);
    record.setRowsSkipped(uint64_t(1) << 31);
    record.setBlocksSkipped(UINT64_MAX);
    record.setPartitionChangeId("pc");
    EXPECT_EQ(copy.getRunId(), 4000000000u);
    EXPECT_EQ(copy.getGroupId(), 2u);
    EXPECT_EQ(copy.getComparePairId(), 3u);
    EXPECT_EQ(copy.getGroupNum(), 4u);
    EXPECT_EQ(copy.getComparePairNum(), 5u);
    EXPECT_EQ(copy.getPartitionName(), "p");
    EXPECT_TRUE(copy.getSide());
    EXPECT_EQ(copy.getPartitionPhysicalName(), "$DATA.P");
    EXPECT_EQ(copy.getPartitionId(), -6);
    EXPECT_EQ(copy.getChangeId(), "c7");
    EXPECT_EQ(copy.getTimestamp(), "2024-01-02 03:04:05.678");
    EXPECT_EQ(copy.getStartingKey(), "k");
    EXPECT_EQ(copy.getRowsProcessed(), uint64_t(1) << 40);
    EXPECT_EQ(copy.getRowsSkipped(), uint64_t(1) << 31);
    EXPECT_EQ(copy.getBlocksSkipped(), UINT64_MAX);
    EXPECT_EQ(copy.getPartitionChangeId(), "pc");
}

TEST(QVComparePairDeltasTest, SetConnectionSharesTheGivenConnection)
{
    QVComparePairDeltas record;
    DBConnection connection;
    record.setConnection(connection);
    // The record is expected to hold the very connection it was given, as == shows, not one it
    // made for itself.
    EXPECT_TRUE(record.getConnection() == connection);
}

} // namespace
