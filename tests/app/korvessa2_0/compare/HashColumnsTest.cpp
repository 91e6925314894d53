// The hash-column values of a full row image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompareFixtures.h"
#include "RowImage.h"
#include "app/korvessa2_0/compare/HashColumns.h"

namespace {

// A table read with indexes (the rowIndex plays no part in finding values).
TableInfo indexedTable()
{
    // Positions run 0 to 3 in this order, and each rowIndex is set equal to its position.
    TableInfo table = tableOf({"K", "H1", "V", "H2"});
    for (ColumnInfo& c : table.getColumns())
        c.setRowIndex(c.getPosition());
    return table;
}

TEST(HashColumnsTest, LocatesTheHashColumnsInPairOrder)
{
    const TableInfo table = indexedTable();
    HashColumns hashes;
    // The hash list is H2, H1, NOPE, so index 0 is H2 and index 1 is H1. The Number format of the
    // H2 pair does not become its compare type.
    hashes.build(table, true,
                 pairOf({{columnPair("K")},
                         {columnPair("H2", QVFormat::Number), columnPair("H1"), columnPair("NOPE")},
                         {columnPair("V")}}));
    ASSERT_EQ(2u, hashes.size()) << "a pair column the table lacks is passed over";
    EXPECT_EQ("H2", hashes.getName(0));
    EXPECT_EQ(CompareByte, hashes.getCompareType(0)) << "compare types come from the table's columns";

    // H1 holds data at column 1 and H2 (column 3) is null. K, V and the row-hash column are not
    // hash columns and are skipped.
    const std::vector<unsigned char> image =
        rowImage({value(0, "k"), value(1, "first"), value(2, "v"), value(COLCMP_ROW_HASH_COLUMN, "hh"), nullValue(3)});
    ASSERT_TRUE(hashes.parseRow(image.data(), static_cast<int>(image.size())));
    const C_ColumnValue* h2 = hashes.getValue(0);
    ASSERT_NE(nullptr, h2);
    EXPECT_EQ(COLCMP_NULL_LENGTH, h2->length);
    EXPECT_EQ(nullptr, h2->data);
    const C_ColumnValue* h1 = hashes.getValue(1);
    ASSERT_NE(nullptr, h1);
    ASSERT_EQ(5, h1->length);
    EXPECT_EQ("first", std::string(reinterpret_cast<const char*>(h1->data), 5));
    EXPECT_EQ(1, h1->column);

    // Past the end, each getter answers an empty result: null, an empty name, type 0.
    EXPECT_EQ(nullptr, hashes.getValue(2));
    EXPECT_EQ("", hashes.getName(2));
    EXPECT_EQ(0, hashes.getCompareType(2));
}

TEST(HashColumnsTest, MalformedImageResetsTheValues)
{
    const TableInfo table = indexedTable();
    HashColumns hashes;
    QVColumnPairs pairs;
    pairs.append(columnPair("H1"));
    hashes.build(table, false, pairs);
    std::vector<unsigned char> image = rowImage({value(1, "first")});
    ASSERT_TRUE(hashes.parseRow(image.data(), static_cast<int>(image.size())));
    // Without its last byte the image is malformed, and the failed parse resets the value to no
    // value rather than keeping the first row's data.
    image.resize(image.size() - 1);
    EXPECT_FALSE(hashes.parseRow(image.data(), static_cast<int>(image.size())));
    ASSERT_NE(nullptr, hashes.getValue(0));
    EXPECT_EQ(COLCMP_NO_VALUE, hashes.getValue(0)->length);
    EXPECT_EQ(nullptr, hashes.getValue(0)->data);
}

TEST(HashColumnsTest, ValuesAreFoundByColumnPositionWhateverTheRowIndex)
{
    // As a table fitted to a pair leaves it: compare slots as rowIndex, none
    // for the hash column.
    TableInfo table = tableOf({"K", "H1", "V"});
    table.load(true, pairOf({{columnPair("K")}, {columnPair("H1")}, {columnPair("V")}}));
    ASSERT_EQ(-1, column(table, "H1").getRowIndex());
    ASSERT_EQ(1, column(table, "V").getRowIndex());
    HashColumns hashes;
    hashes.build(table, true, pairOf({{columnPair("K")}, {columnPair("H1")}, {columnPair("V")}}));
    // Only H1 is a hash column; K and V are in the other lists.
    ASSERT_EQ(1u, hashes.size());

    // The values arrive as K, V, H1, not in position order, and H1 is still found by its position
    // 1 despite its rowIndex of -1.
    const std::vector<unsigned char> image = rowImage({value(0, "k"), value(2, "v"), value(1, "hash me")});
    ASSERT_TRUE(hashes.parseRow(image.data(), static_cast<int>(image.size())));
    ASSERT_NE(nullptr, hashes.getValue(0));
    ASSERT_EQ(7, hashes.getValue(0)->length);
    EXPECT_EQ("hash me", std::string(reinterpret_cast<const char*>(hashes.getValue(0)->data), 7));
}

} // namespace
