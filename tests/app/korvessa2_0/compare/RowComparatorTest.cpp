// The row comparator over fitted tables: how two row images order, slot by
// slot, and what the locator holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CompareFixtures.h"
#include "LogCapture.h"
#include "RowImage.h"
#include "app/korvessa2_0/compare/RowComparator.h"

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

struct Case {
    const char* what;
    QVFormat::Format format; // of both the key K (column 0) and the compare column V (column 1)
    std::vector<RowValue> source, target;
    bool nullsHigh;
    int expected; // sign
    int isKey; // expected key flag of the deciding slot, -1 when not checked
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"decimal 10 after 9", QVFormat::Number, {value(0, "10")}, {value(0, "9")}, false, 1, 1},
        {"bytes 10 before 9", QVFormat::String, {value(0, "10")}, {value(0, "9")}, false, -1, 1},
        {"null key first", QVFormat::Number, {nullValue(0)}, {value(0, "5")}, false, -1, 1},
        {"null key last with nulls high", QVFormat::Number, {nullValue(0)}, {value(0, "5")}, true, 1, 1},
        {"two nulls equal", QVFormat::Number, {nullValue(0)}, {nullValue(0)}, false, 0, 0},
        {"empty equals null for string-empty-null", QVFormat::StringEn, {value(0, "")}, {nullValue(0)}, false, 0, 0},
        {"empty after null for bytes", QVFormat::String, {value(0, "")}, {nullValue(0)}, false, 1, 1},
        {"empty before null for bytes, nulls high", QVFormat::String, {value(0, "")}, {nullValue(0)}, true, -1, 1},
        {"binary doubles by value",
         QVFormat::Float,
         {value(0, doubleBytes(1.5))},
         {value(0, doubleBytes(2.5))},
         false,
         -1,
         1},
        // 1.0f is larger than 0.5, but its bytes (3F 80 ..) sort before 3F E0 ...
        {"4 against 8 bytes compares bytes",
         QVFormat::Float,
         {value(0, floatBytes(1.0f))},
         {value(0, doubleBytes(0.5))},
         false,
         -1,
         1},
        {"shorter bytes first", QVFormat::String, {value(0, "abc")}, {value(0, "abcd")}, false, -1, 1},
        {"row hash decides, not a key",
         QVFormat::String,
         {value(0, "1"), value(1, "x"), value(COLCMP_ROW_HASH_COLUMN, "aa")},
         {value(0, "1"), value(1, "x"), value(COLCMP_ROW_HASH_COLUMN, "ab")},
         false,
         -1,
         0},
        {"compare column decides, not a key",
         QVFormat::String,
         {value(0, "1"), value(1, "y"), value(COLCMP_ROW_HASH_COLUMN, "aa")},
         {value(0, "1"), value(1, "x"), value(COLCMP_ROW_HASH_COLUMN, "aa")},
         false,
         1,
         0},
        {"different key decides",
         QVFormat::String,
         {value(0, "1"), value(1, "x"), value(COLCMP_ROW_HASH_COLUMN, "aa")},
         {value(0, "2"), value(1, "x"), value(COLCMP_ROW_HASH_COLUMN, "aa")},
         false,
         -1,
         1},
    };
    return all;
}

TEST(RowComparatorTest, CaseTable)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const QVComparePair pair = pairOf({{columnPair("K", c.format)}, {}, {columnPair("V", c.format)}});
        TableInfo source = tableOf({"K", "V"});
        TableInfo target = tableOf({"K", "V"});
        source.load(true, pair);
        target.load(false, pair);
        RowComparator comparator(source, target, false, true);
        const std::vector<unsigned char> s = rowImage(c.source);
        const std::vector<unsigned char> t = rowImage(c.target);
        ASSERT_TRUE(comparator.loadRows(s.data(), static_cast<int>(s.size()), t.data(), static_cast<int>(t.size()),
                                        COLCMP_BOTH));
        unsigned char isKey = 7;
        EXPECT_EQ(c.expected, sign(comparator.compareRows(&isKey, c.nullsHigh)));
        if (c.isKey >= 0) {
            EXPECT_EQ(c.isKey, isKey);
        }
        EXPECT_EQ(c.expected, sign(comparator.compareRows(nullptr, c.nullsHigh)));
    }
}

TEST(RowComparatorTest, MalformedImageIsRefused)
{
    const QVComparePair pair = pairOf({{columnPair("K")}, {}, {}});
    TableInfo table = tableOf({"K"});
    table.load(true, pair);
    RowComparator comparator(table, table, false, false);
    std::vector<unsigned char> image = rowImage({value(0, "abc")});
    image.pop_back(); // the value runs past the image
    EXPECT_FALSE(comparator.loadRows(image.data(), static_cast<int>(image.size()), nullptr, 0, COLCMP_SOURCE));
    RowComparator none;
    EXPECT_FALSE(none.loadRows(image.data(), static_cast<int>(image.size()), nullptr, 0, COLCMP_SOURCE));
    EXPECT_EQ(0, none.compareRows(nullptr, false));
}

TEST(TableInfoLoadTest, KeysThenCompareColumnsTakeTheSlots)
{
    TableInfo table = tableOf({"V", "X", "K2", "K1"});
    table.load(true, pairOf({{columnPair("K1", QVFormat::Number), columnPair("K2")}, {}, {columnPair("V")}}));
    EXPECT_EQ(0, column(table, "K1").getRowIndex());
    EXPECT_EQ(1, column(table, "K2").getRowIndex());
    EXPECT_EQ(2, column(table, "V").getRowIndex());
    EXPECT_EQ(-1, column(table, "X").getRowIndex());
    EXPECT_FALSE(column(table, "X").isInRow());
    EXPECT_TRUE(column(table, "K1").isKey());
    EXPECT_FALSE(column(table, "V").isKey());
    EXPECT_EQ(CompareDecimal, column(table, "K1").getCompareType());
    ASSERT_EQ(2u, table.getKeyColumns().size());
    EXPECT_EQ("K1", table.getKeyColumns()[0].getColumn().getName());
    EXPECT_EQ("K2", table.getKeyColumns()[1].getColumn().getName());
    EXPECT_FALSE(table.hasHashColumns());

    // The key list shares the columns' bodies with the column list.
    RowComparator keysOnly(table, table, true, true);
    const C_ColumnLocator* locator = keysOnly.getLocator();
    EXPECT_EQ(2, locator->count);
    EXPECT_EQ(-1, locator->rowHashSlot);
    EXPECT_EQ(-1, locator->sourceMap[0]) << "V is not located by a keys-only locator";
    EXPECT_EQ(1, locator->sourceMap[2]);
    EXPECT_EQ(0, locator->sourceMap[3]);
    EXPECT_EQ(locator->sourceMap, locator->targetMap) << "one table, one map";
}

TEST(TableInfoLoadTest, HashColumnStaysOutOfTheRowAndAddsARowHashSlot)
{
    TableInfo table = tableOf({"K1", "H", "V"});
    table.load(true, pairOf({{columnPair("K1")}, {columnPair("H")}, {columnPair("V")}}));
    EXPECT_EQ(-1, column(table, "H").getRowIndex());
    EXPECT_FALSE(column(table, "H").isInRow());
    EXPECT_TRUE(table.hasHashColumns());

    RowComparator comparator(table, table, false, false);
    const C_ColumnLocator* locator = comparator.getLocator();
    ASSERT_EQ(3, locator->count);
    EXPECT_EQ(2, locator->rowHashSlot) << "the row hash is the last slot even without withRowHash";
    EXPECT_EQ(-1, locator->sourceMap[1]);
    EXPECT_EQ(-1, locator->sourceValues[2].column);
}

TEST(TableInfoLoadTest, KeyNamedAgainAmongCompareColumnsKeepsItsOneSlot)
{
    TableInfo table = tableOf({"K1", "K2", "V"});
    table.load(false, pairOf({{columnPair("K1"), columnPair("K2")}, {}, {columnPair("K1"), columnPair("V")}}));
    EXPECT_EQ(0, column(table, "K1").getRowIndex());
    EXPECT_TRUE(column(table, "K1").isKey());
    EXPECT_EQ(2, column(table, "V").getRowIndex());
    RowComparator comparator(table, table, false, false);
    EXPECT_EQ(3, comparator.getLocator()->count);
    EXPECT_EQ(-1, comparator.getLocator()->rowHashSlot);
}

TEST(TableInfoLoadTest, MarkColumnsLeavesRowIndexesAndEndsWithCompareSettings)
{
    TableInfo table = tableOf({"K", "V"});
    table.getColumns()[0].setRowIndex(5);
    QVColumnPairs keys, compares;
    keys.append(columnPair("K", QVFormat::Number));
    compares.append(columnPair("K", QVFormat::String));
    compares.append(columnPair("V"));
    table.markColumns(true, keys, compares);
    EXPECT_EQ(5, column(table, "K").getRowIndex());
    EXPECT_TRUE(column(table, "K").isInRow());
    EXPECT_FALSE(column(table, "K").isKey()) << "a column in both lists ends as a compare column";
    EXPECT_EQ(CompareByte, column(table, "K").getCompareType());
    EXPECT_TRUE(column(table, "V").isInRow());
}

TEST(RowComparatorTest, RowIndexOutsideTheSlotsIsNotLocated)
{
    // A table fitted elsewhere (restored rowIndex 9) cannot make the locator
    // write past its slots.
    TableInfo table = tableOf({"K", "V"});
    table.getColumns()[0].setRowIndex(0);
    table.getColumns()[1].setRowIndex(9);
    QVColumnPairs keys, compares;
    keys.append(columnPair("K"));
    compares.append(columnPair("V"));
    table.markColumns(true, keys, compares);
    RowComparator comparator(table, table, false, false);
    EXPECT_EQ(2, comparator.getLocator()->count);
    EXPECT_EQ(-1, comparator.getLocator()->sourceMap[1]);
}

TEST(RowComparatorTest, DumpRowWritesAtMost501BytesInHex)
{
    TableInfo table = tableOf({"K"});
    table.load(true, pairOf({{columnPair("K")}, {}, {}}));
    RowComparator comparator(table, table, false, true);
    const std::vector<unsigned char> image =
        rowImage({value(0, std::string(600, '\xAB')), value(COLCMP_ROW_HASH_COLUMN, "\x01\x02")});
    ASSERT_TRUE(comparator.loadRows(image.data(), static_cast<int>(image.size()), nullptr, 0, COLCMP_SOURCE));
    LogCapture log;
    RowComparator::dumpRow(table, table, COLCMP_SOURCE, comparator.getLocator());
    const std::string text = log.text();
    std::string hex;
    for (int i = 0; i < 501; ++i)
        hex += "AB";
    EXPECT_NE(std::string::npos, text.find("K                              (len=600):  0x" + hex)) << text;
    EXPECT_EQ(std::string::npos, text.find(hex + "AB"));
    EXPECT_NE(std::string::npos, text.find("QVROWHASH                      (len=2):  0x0102")) << text;
}

} // namespace
