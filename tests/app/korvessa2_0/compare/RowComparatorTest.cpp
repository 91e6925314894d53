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

// compareRows may return any magnitude, so answers are reduced to -1, 0 or 1 before they are
// compared.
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
    // Built once as a function-local static. Each case gives one or more values per row image, and
    // the deciding slot is the first one that differs. For example, "10" against "9" is 1 as a
    // Number but -1 as a String, because the byte '1' sorts before '9'.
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
    // Each case gets fresh tables: K is the key and V the compare column, both in the case's
    // format. The middle group of pairOf, the hash columns, is left empty.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const QVComparePair pair = pairOf({{columnPair("K", c.format)}, {}, {columnPair("V", c.format)}});
        TableInfo source = tableOf({"K", "V"});
        TableInfo target = tableOf({"K", "V"});
        source.load(true, pair);
        target.load(false, pair);
        // keysOnly false and withRowHash true, so the locator has a slot for K, one for V and one
        // for the row hash.
        RowComparator comparator(source, target, false, true);
        const std::vector<unsigned char> s = rowImage(c.source);
        const std::vector<unsigned char> t = rowImage(c.target);
        ASSERT_TRUE(comparator.loadRows(s.data(), static_cast<int>(s.size()), t.data(), static_cast<int>(t.size()),
                                        COLCMP_BOTH));
        // The flag is preset to 7, which is neither 0 nor 1, so a flag left unwritten fails the
        // check.
        unsigned char isKey = 7;
        EXPECT_EQ(c.expected, sign(comparator.compareRows(&isKey, c.nullsHigh)));
        if (c.isKey >= 0) {
            EXPECT_EQ(c.isKey, isKey);
        }
        // The key flag pointer is optional; passing nullptr must not change the order.
        EXPECT_EQ(c.expected, sign(comparator.compareRows(nullptr, c.nullsHigh)));
    }
}

TEST(RowComparatorTest, MalformedImageIsRefused)
{
    // A single key column, with no hash or compare columns.
    const QVComparePair pair = pairOf({{columnPair("K")}, {}, {}});
    TableInfo table = tableOf({"K"});
    table.load(true, pair);
    RowComparator comparator(table, table, false, false);
    std::vector<unsigned char> image = rowImage({value(0, "abc")});
    // Dropping the last byte makes the value's declared length run one byte past the image.
    image.pop_back(); // the value runs past the image
    EXPECT_FALSE(comparator.loadRows(image.data(), static_cast<int>(image.size()), nullptr, 0, COLCMP_SOURCE));
    // A default-built comparator refuses any image, and compareRows on it answers 0.
    RowComparator none;
    EXPECT_FALSE(none.loadRows(image.data(), static_cast<int>(image.size()), nullptr, 0, COLCMP_SOURCE));
    EXPECT_EQ(0, none.compareRows(nullptr, false));
}

// compareRows compares byte values and decimal texts of plain digits itself:
// its answer and key flag must be the column comparison's for every pair, the
// texts it leaves to that comparison included.
TEST(RowComparatorTest, QuickComparisonsAnswerAsTheColumnComparison)
{
    struct Pair {
        QVFormat::Format format;
        const char* source; // nullptr: null
        const char* target;
    };
    // The pairs cover leading zeros, signs, a leading space, decimal points, an exponent, an empty
    // text, null, and digit counts around the four-to-eight word range. ':' and '/' are the ASCII
    // bytes just after '9' and just before '0', so they sit at the edge of a digit test.
    const Pair pairs[] = {
        {QVFormat::Number, "9", "10"},
        {QVFormat::Number, "10", "9"},
        {QVFormat::Number, "123", "124"},
        {QVFormat::Number, "124", "123"},
        {QVFormat::Number, "77", "77"},
        {QVFormat::Number, "0", "5"},
        {QVFormat::Number, "0", "12"},
        {QVFormat::Number, "0", "0"},
        {QVFormat::Number, "00", "0"},
        {QVFormat::Number, "007", "7"},
        {QVFormat::Number, "07", "10"},
        {QVFormat::Number, "1.5", "10"},
        {QVFormat::Number, "10", "1.5"},
        {QVFormat::Number, "12.5", "13"},
        {QVFormat::Number, "-3", "2"},
        {QVFormat::Number, "-3", "-30"},
        {QVFormat::Number, "+3", "3"},
        {QVFormat::Number, " 5", "5"},
        {QVFormat::Number, "5", ""},
        {QVFormat::Number, nullptr, "5"},
        {QVFormat::Number, "99", "1e2"},
        {QVFormat::String, "abc", "abd"},
        {QVFormat::String, "ab", "abc"},
        {QVFormat::String, "abc", "abc"},
        {QVFormat::String, "b", "abc"},
        {QVFormat::String, "", nullptr},
        {QVFormat::StringEn, "", nullptr},
        {QVFormat::StringEn, "x", "xy"},
        {QVFormat::StringEn, "xy", "x"},
        {QVFormat::DecFloat, "1.50", "1.5"},
        // Four to eight digits are compared as words, others byte by byte.
        {QVFormat::Number, "1235", "1234"},
        {QVFormat::Number, "12345", "12355"},
        {QVFormat::Number, "123456", "123457"},
        {QVFormat::Number, "12a456", "123457"},
        {QVFormat::Number, "654321", "654321"},
        {QVFormat::Number, "1000", "999"},
        {QVFormat::Number, "12345678", "12345679"},
        {QVFormat::Number, "22345678", "12345679"},
        {QVFormat::Number, "1234567", "1234567"},
        {QVFormat::Number, "99999999", "100000000"},
        {QVFormat::Number, "1234.678", "1234567"},
        {QVFormat::Number, "1234.678", "12345678"},
        {QVFormat::Number, "1234567:", "12345678"},
        {QVFormat::Number, "1234567/", "12345678"},
        {QVFormat::Number, "12345678", "1234567\xff"},
        {QVFormat::Number, "123456789", "123456788"},
        {QVFormat::Number, "987654321", "987654321"},
        {QVFormat::Number, "09", "10"},
    };
    for (const Pair& p : pairs) {
        // Every pair runs under both null orders, because a null sorts first or last depending on
        // nullsHigh.
        for (const bool nullsHigh : {false, true}) {
            SCOPED_TRACE(std::string(p.source ? p.source : "null") + " against " + (p.target ? p.target : "null"));
            // Only the key's format varies; V stays String, so the second image pair compares p's
            // texts as bytes.
            const QVComparePair pair = pairOf({{columnPair("K", p.format)}, {}, {columnPair("V", QVFormat::String)}});
            TableInfo source = tableOf({"K", "V"});
            TableInfo target = tableOf({"K", "V"});
            source.load(true, pair);
            target.load(false, pair);
            RowComparator comparator(source, target, false, true);
            // The key pair, and the same as a compared value behind equal keys.
            const std::vector<std::vector<unsigned char>> images = {
                rowImage({p.source ? value(0, p.source) : nullValue(0), value(1, "v")}),
                rowImage({p.target ? value(0, p.target) : nullValue(0), value(1, "v")}),
                rowImage({value(0, "1"), p.source ? value(1, p.source) : nullValue(1)}),
                rowImage({value(0, "1"), p.target ? value(1, p.target) : nullValue(1)}),
            };
            // Steps by two, taking each source and target image as one pair.
            for (size_t i = 0; i < images.size(); i += 2) {
                const std::vector<unsigned char>& s = images[i];
                const std::vector<unsigned char>& t = images[i + 1];
                ASSERT_TRUE(comparator.loadRows(s.data(), int(s.size()), t.data(), int(t.size()), COLCMP_BOTH));
                unsigned char quickKey = 7;
                // The two flags start with different values (7 and 9), so they can only end equal
                // if both comparisons write the same flag.
                unsigned char columnKey = 9;
                const int quick = comparator.compareRows(&quickKey, nullsHigh);
                // COLCMP_compareRows on the same locator is the reference answer for the quick
                // path.
                const int column = COLCMP_compareRows(comparator.getLocator(), &columnKey, nullsHigh ? 1 : 0);
                EXPECT_EQ(sign(column), sign(quick));
                EXPECT_EQ(columnKey, quickKey);
            }
        }
    }
}

// wellFormed answers what loadRows answers for the same image.
TEST(RowComparatorTest, WellFormedAgreesWithLoadRows)
{
    const QVComparePair pair = pairOf({{columnPair("K")}, {}, {columnPair("V")}});
    TableInfo table = tableOf({"K", "V"});
    table.load(true, pair);
    RowComparator comparator(table, table, false, true);
    // A sound image: a value for column 0, a null for column 1 and a value for column 2002.
    const std::vector<unsigned char> sound = rowImage({value(0, "abc"), nullValue(1), value(2002, "hash")});
    std::vector<std::vector<unsigned char>> images = {
        sound, rowImage({}), rowImage({value(0, "")}), rowImage({value(5, "unknown column")}), {}, {0}, {0, 1},
    };
    std::vector<unsigned char> image = sound;
    image.pop_back(); // the last value runs past the image
    images.push_back(image);
    image = sound;
    // Trailing bytes beyond the last value must be accepted by both.
    image.push_back('x'); // bytes behind the last value are no fault
    images.push_back(image);
    image = sound;
    image[10] = 0xFF; // the second length (bytes 10-11) becomes -2: negative, not the null marker
    image[11] = 0xFE;
    images.push_back(image);
    image = sound;
    // Byte 1 is raised to 40, so the declared count of values exceeds what the image holds.
    image[1] = 40; // 40 values: the lists run past the image
    images.push_back(image);
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<unsigned char>& row = images[i];
        const bool loads = comparator.loadRows(row.data(), int(row.size()), nullptr, 0, COLCMP_SOURCE);
        // Each image goes through loadRows on the source side only, and its answer must equal
        // wellFormed's for the same bytes.
        EXPECT_EQ(loads, RowComparator::wellFormed(row.data(), int(row.size())));
    }
    // Cutting the sound image by a single byte turns wellFormed from true to false.
    EXPECT_EQ(std::vector<bool>({true, false}),
              std::vector<bool>({RowComparator::wellFormed(sound.data(), int(sound.size())),
                                 RowComparator::wellFormed(sound.data(), int(sound.size()) - 1)}));
}

TEST(TableInfoLoadTest, KeysThenCompareColumnsTakeTheSlots)
{
    // The table lists the columns in an order unlike the pair's. Keys take slots in the pair's key
    // order (K1 at 0, K2 at 1), then compare columns follow (V at 2). X is not in the pair, so it
    // gets no slot.
    TableInfo table = tableOf({"V", "X", "K2", "K1"});
    table.load(true, pairOf({{columnPair("K1", QVFormat::Number), columnPair("K2")}, {}, {columnPair("V")}}));
    EXPECT_EQ(0, column(table, "K1").getRowIndex());
    EXPECT_EQ(1, column(table, "K2").getRowIndex());
    EXPECT_EQ(2, column(table, "V").getRowIndex());
    EXPECT_EQ(-1, column(table, "X").getRowIndex());
    EXPECT_FALSE(column(table, "X").isInRow());
    EXPECT_TRUE(column(table, "K1").isKey());
    EXPECT_FALSE(column(table, "V").isKey());
    // A Number key compares as a decimal.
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
    // The middle group names H as a hash column.
    table.load(true, pairOf({{columnPair("K1")}, {columnPair("H")}, {columnPair("V")}}));
    EXPECT_EQ(-1, column(table, "H").getRowIndex());
    EXPECT_FALSE(column(table, "H").isInRow());
    EXPECT_TRUE(table.hasHashColumns());

    // The slots are K1 at 0, V at 1, and the row hash at 2. H itself gets none, and the row hash
    // slot is tied to no table column (-1).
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
    // K1 appears among the compare columns too, yet keeps its slot 0 and its key flag. K2 takes
    // slot 1 and V slot 2, for 3 slots in all.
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
    // The row index is set before markColumns, to show that markColumns does not reset it.
    table.getColumns()[0].setRowIndex(5);
    QVColumnPairs keys, compares;
    keys.append(columnPair("K", QVFormat::Number));
    compares.append(columnPair("K", QVFormat::String));
    compares.append(columnPair("V"));
    // K appears as a Number key and again as a String compare column. The compare listing is
    // applied last, so K ends as a byte-compared non-key.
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
    // Row index 9 lies beyond the locator's 2 slots, so V is left unmapped (-1) rather than being
    // written out of range.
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
    // A 600-byte key value, longer than the dump prints, plus a two-byte row hash.
    const std::vector<unsigned char> image =
        rowImage({value(0, std::string(600, '\xAB')), value(COLCMP_ROW_HASH_COLUMN, "\x01\x02")});
    ASSERT_TRUE(comparator.loadRows(image.data(), static_cast<int>(image.size()), nullptr, 0, COLCMP_SOURCE));
    LogCapture log;
    // The dump reports each value's full length but prints at most its first 501 bytes as hex. The
    // row hash is printed under the name QVROWHASH.
    RowComparator::dumpRow(table, table, COLCMP_SOURCE, comparator.getLocator());
    const std::string text = log.text();
    std::string hex;
    // 501 repetitions of "AB" match exactly the bytes the dump may print.
    for (int i = 0; i < 501; ++i)
        hex += "AB";
    EXPECT_NE(std::string::npos, text.find("K                              (len=600):  0x" + hex)) << text;
    // The 502nd byte must not appear in the dump.
    EXPECT_EQ(std::string::npos, text.find(hex + "AB"));
    EXPECT_NE(std::string::npos, text.find("QVROWHASH                      (len=2):  0x0102")) << text;
}

} // namespace
