// Table-info, delta-information and statistics replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ReplyFixture.h"
#include "app/korvessa2_0/engine/CompareType.h"

namespace {

// Reads table-info, partition and stats replies and checks the objects that getTableInfo,
// getPartitions and getStats fill. Replies come either from a file through selected, given a file
// name and a kind, or from inline text through replyFromText. The second argument of getTableInfo
// reads with indexes: every column must then carry idx, and its row index is set from it; read
// without indexes, the row index stays -1. A refused reply returns false and logs the element or
// attribute that was missing, and the tests match those log lines.
TEST(MetaResultTableInfoTest, FlagsColumnsIndexesAndPartitions)
{
    MetaResult reply = selected("table-info-enscribe.xml", MetaResult::KindTableInfo);
    TableInfo table;
    // false reads the table without indexes.
    ASSERT_TRUE(reply.getTableInfo(table, false));
    EXPECT_EQ("$DATA.FILES.ORDERS", table.getName());
    EXPECT_FALSE(table.isSql());
    EXPECT_FALSE(table.isUnsortedOk());
    EXPECT_FALSE(table.isSource());
    EXPECT_TRUE(table.isDeltaProcessingOk());

    const std::vector<ColumnInfo>& columns = table.getColumns();
    ASSERT_EQ(3u, columns.size());
    EXPECT_EQ(2, columns[2].getPosition());
    EXPECT_EQ(3002, columns[1].getTypeNum());
    EXPECT_EQ("CHAR", columns[0].getTypeName());
    EXPECT_TRUE(columns[1].isLob());
    EXPECT_EQ(CompareDecimal, columns[0].getCompareType());
    EXPECT_EQ(CompareByte, columns[2].getCompareType()) << "compare-type names are case-sensitive";
    EXPECT_EQ(-1, columns[0].getRowIndex()) << "read without indexes";

    ASSERT_EQ(2u, table.getUniqueIndexes().size()) << "an index without columns is left out";
    const IndexInfo unique = table.getUniqueIndexes()[0];
    EXPECT_TRUE(unique.isUniqueKey());
    ASSERT_EQ(2u, unique.getColumnCount());
    EXPECT_TRUE(unique.getColumns()[1].isDescending());
    // The first column of the first unique index is the table's second column, found through its
    // idx.
    EXPECT_TRUE(unique.getColumns()[0].getColumn() == columns[1]) << "index columns share the table's columns";
    // The pk index becomes the key index; the uk index is a unique key but not the key index.
    EXPECT_EQ("PK_A", table.getKeyIndex().getName()) << "the pk index is the key index, the uk one is not";
    EXPECT_FALSE(table.getKeyIndex().isUniqueKey());

    // The partitions are read into the delta info, behind the unique indexes.
    ASSERT_EQ(2u, table.getDeltaInfo().size());
    EXPECT_EQ(4, table.getDeltaInfo()[0].getPartitionId());
    EXPECT_EQ("$D4.F", table.getDeltaInfo()[0].getPhysicalName());
    EXPECT_EQ("k4", table.getDeltaInfo()[0].getStartingKey());
}

TEST(MetaResultTableInfoTest, DefaultsAndNoPartitionsWithoutIndexes)
{
    MetaResult reply = selected("table-info-plain.xml", MetaResult::KindTableInfo);
    TableInfo table;
    ASSERT_TRUE(reply.getTableInfo(table, true));
    EXPECT_TRUE(table.isSql());
    EXPECT_TRUE(table.isUnsortedOk());
    EXPECT_TRUE(table.isSource());
    EXPECT_FALSE(table.isDeltaProcessingOk());
    // Read with indexes, the first column's row index is the 2 from its idx.
    EXPECT_EQ(2, table.getColumns()[0].getRowIndex()) << "read with indexes";
    EXPECT_TRUE(table.getDeltaInfo().empty()) << "partitions are read only behind the unique indexes";
    EXPECT_EQ("", table.getKeyIndex().getName());
}

TEST(MetaResultTableInfoTest, RefusedReplies)
{
    // Each row gives a reply, the flag for reading with indexes, and a log fragment naming what
    // was missing.
    const struct {
        const char* what;
        const char* text;
        bool withIndexes;
        const char* logged;
    } table[] = {
        {"no table-info", "<IPC code=\"0\"/>", false, "getTableInfo(). 'table-info' element missing"},
        {"no name", "<IPC code=\"0\"><table-info><columns/></table-info></IPC>", false, "'table-info[@name]'"},
        {"no columns", "<IPC code=\"0\"><table-info name=\"T\"/></IPC>", false, "'table-info/columns' element missing"},
        {"no typenum", "<IPC code=\"0\"><table-info name=\"T\"><columns><col name=\"A\"/></columns></table-info></IPC>",
         false, "'columns/col[@typenum]'"},
        {"no idx when read with indexes",
         "<IPC code=\"0\"><table-info name=\"T\"><columns><col name=\"A\" typenum=\"1\"/></columns></table-info></IPC>",
         true, "'columns/col[@idx]'"},
        {"index column without idx",
         "<IPC code=\"0\"><table-info name=\"T\"><columns><col name=\"A\" typenum=\"1\"/></columns>"
         "<unique-indexes><index name=\"I\" type=\"pk\"><col name=\"A\"/></index></unique-indexes></table-info></IPC>",
         false, "'unique-indexes/index/col[@idx]'"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        // Capturing inside the loop means each row sees only its own log lines.
        LogCapture log;
        MetaResult reply = replyFromText(row.text);
        TableInfo info;
        EXPECT_FALSE(reply.getTableInfo(info, row.withIndexes));
        EXPECT_TRUE(log.contains(row.logged)) << log.text();
    }
}

TEST(MetaResultTableInfoTest, IndexColumnOutsideTheTableFailsTheRead)
{
    LogCapture log;
    MetaResult reply = selected("table-info-bad-idx.xml", MetaResult::KindTableInfo);
    TableInfo table;
    // A bad idx fails the whole read and leaves no unique indexes behind.
    EXPECT_FALSE(reply.getTableInfo(table, false));
    EXPECT_TRUE(table.getUniqueIndexes().empty());
    EXPECT_TRUE(log.contains("index 'PK' column 'A' has idx 9, not a column position of table 'S.T'")) << log.text();
}

TEST(MetaResultPartitionsTest, UpdatesKnownPartitionsAndReportsUnknownOnes)
{
    MetaResult reply = replyFromText(
        "<IPC code=\"0\"><partitions>"
        "<partition-info partition-id=\"8\" name=\"X\"/>"
        "<partition-info partition-id=\"4\" name=\"P4\" physical-name=\"$D\" timestamp=\"ts\" change-id=\"c\""
        " rows-skipped=\"5000000000\" rows-processed=\"7\" blocks-skipped=\"3\" partition-creation-id=\"pc\""
        " starting-key=\"k\"/>"
        "</partitions></IPC>");
    // Only partition 4 is known. Partition 8 in the reply has no match, so the call returns false,
    // yet partition 4 is still filled in.
    std::vector<DeltaInfo> partitions = {DeltaInfo(4)};
    EXPECT_FALSE(reply.getPartitions(partitions));
    const DeltaInfo& p = partitions[0];
    EXPECT_EQ("P4", p.getName());
    EXPECT_EQ("$D", p.getPhysicalName());
    EXPECT_EQ("ts", p.getTimestamp());
    EXPECT_EQ("c", p.getChangeId());
    // 5000000000 does not fit in 32 bits, so rows skipped are held as a 64-bit count.
    EXPECT_EQ(5000000000LL, p.getRowsSkipped());
    EXPECT_EQ(7, p.getRowsProcessed());
    EXPECT_EQ(3, p.getBlocksSkipped());
    EXPECT_EQ("pc", p.getPartitionCreationId());
    EXPECT_EQ("k", p.getStartingKey());

    // A reply with no partitions element, or with an empty partition-info, also returns false.
    EXPECT_FALSE(replyFromText("<IPC code=\"0\"/>").getPartitions(partitions));
    EXPECT_FALSE(
        replyFromText("<IPC code=\"0\"><partitions><partition-info/></partitions></IPC>").getPartitions(partitions));
}

TEST(MetaResultStatsTest, ReadsStatsIpcAndTimings)
{
    MetaResult reply = replyFromText(
        "<IPC code=\"0\"><stats rows=\"9000000000\" rb=\"100\" rhb=\"50\">"
        "<ipc rcnt=\"3\" rb=\"30\" rcb=\"20\" wcnt=\"4\" wb=\"40\" wcb=\"25\"/>"
        "<timings rhfcnt=\"1\" rhft=\"2\" ipccnt=\"3\" ipct=\"4\" frcnt=\"5\" frt=\"6\" totcnt=\"7\" tott=\"8\"/>"
        "</stats></IPC>");
    MetaStats stats;
    // Source is set before the read and is still false after it, since getStats does not change
    // it.
    stats.setSource(false);
    EXPECT_TRUE(reply.getStats(stats));
    EXPECT_EQ(9000000000LL, stats.getRows());
    EXPECT_EQ(100, stats.getRb());
    EXPECT_EQ(50, stats.getRhb());
    // An attribute missing from the reply leaves its counter at 0.
    EXPECT_EQ(0, stats.getRowsSkipped());
    EXPECT_EQ(3, stats.getIpcRcnt());
    EXPECT_EQ(30, stats.getIpcRb());
    EXPECT_EQ(25, stats.getIpcWcb());
    EXPECT_EQ(1, stats.getRhfcnt());
    EXPECT_EQ(8, stats.getTott());
    EXPECT_FALSE(stats.isSource());

    LogCapture log;
    // A missing stats element still returns true, but resets the counters to zero and logs the
    // missing element.
    EXPECT_TRUE(replyFromText("<IPC code=\"0\"/>").getStats(stats));
    EXPECT_EQ(0, stats.getRows());
    EXPECT_EQ(0, stats.getIpcRcnt());
    EXPECT_EQ(0, stats.getTott());
    EXPECT_TRUE(log.contains("getStats(). 'stats' element missing"));
}

} // namespace
