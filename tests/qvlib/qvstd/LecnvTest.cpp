// Byte-order conversion of trail records: column values, headers, compressed
// items, file structures and token areas, in both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RaisedMessages.h"
#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvstd/lecnv.h"

namespace {

using Bytes = std::vector<unsigned char>;

col_def column(int16_t type, uint32_t binLen, bool nullable = false, int32_t offset = 0)
{
    // Both binary and internal length are binLen, with one occurrence and an elementary flag, so
    // each case sets only the fields it tests.
    col_def c{};
    c.data_type = type;
    c.bin_len = binLen;
    c.int_len = binLen;
    // A nullable column's value is preceded by a 2-byte indicator, as the cases below show.
    c.null = nullable ? 1 : 0;
    c.fetch_offset = offset;
    c.occurs = 1;
    c.elementary = 1;
    return c;
}

// An SQL table over the given columns.
struct Table {
    std::vector<col_def> cols;
    file_def def{};
    explicit Table(std::vector<col_def> columns, uint32_t ftype = 0x20) : cols(std::move(columns))
    {
        std::strcpy(def.tandem_file, "\\N.$V.S.T");
        def.ftype = ftype;
        def.num_cols = static_cast<int16_t>(cols.size());
        // def.cols points into the vector's buffer, so cols must not grow after construction and a
        // Table should not be copied, or def would point at another object's columns.
        def.cols = cols.data();
    }
};

} // namespace

TEST(Lecnv, ColumnValuesInTheInputDirection)
{
    struct Case {
        const char* what;
        col_def col;
        Bytes in, out;
    };
    // Same type as the varying-text case; sub_data_type 1 brings the swap of every 16-bit unit
    // seen in the national case.
    col_def nchar = column(64, 10);
    nchar.sub_data_type = 1;
    // These fields select the period layout of the last case: each 10-byte end has its first 4
    // bytes reversed, the next 2 reversed and the last 4 kept.
    col_def period = column(0, 0);
    period.sub_data_type = 9;
    period.most_sig_dt = 0;
    period.least_sig_dt = 6;
    // A zero null indicator stays zero when swapped, so in the first case only the value turns
    // 0x1234 into host order; a set indicator 0,1 becomes 1,0.
    const Case cases[] = {
        {"nullable 2-byte integer, present", column(130, 2, true), {0, 0, 0x12, 0x34}, {0, 0, 0x34, 0x12}},
        {"nullable float with indicator set: swapped, not converted",
         column(140, 4, true),
         {0, 1, 1, 2, 3, 4},
         {1, 0, 4, 3, 2, 1}},
        {"8-byte integer", column(134, 8), {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"fixed text untouched", column(0, 3), {'a', 'b', 'c'}, {'a', 'b', 'c'}},
        {"varying text: only its length", column(64, 10), {0, 2, 'h', 'i'}, {2, 0, 'h', 'i'}},
        {"national text: every 16-bit unit", nchar, {0, 4, 0, 'A', 0, 'B'}, {4, 0, 'A', 0, 'B', 0}},
        {"year-to-fraction period: 4 then 2 bytes of each end",
         period,
         {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 9, 9, 9, 9},
         {4, 3, 2, 1, 6, 5, 9, 9, 9, 9, 4, 3, 2, 1, 6, 5, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        Bytes value = c.in;
        // Converts in place, so each case works on a copy of its input.
        qvConvColLE(value.data(), &c.col);
        EXPECT_EQ(value, c.out) << c.what;
    }
}

TEST(Lecnv, NonStopFloatOfAPresentValueIsConvertedToTheHostFormat)
{
    // 1.0 in the NonStop single format: exponent 256 in the low bits of the word.
    col_def col = column(140, 4);
    Bytes value{0x00, 0x00, 0x01, 0x00}; // big-endian word 0x00000100 for 1.0
    // The column is not nullable, so there is no indicator and the 4 bytes come back as a host
    // float.
    qvConvColLE(value.data(), &col);
    float f;
    std::memcpy(&f, value.data(), 4);
    EXPECT_EQ(f, 1.0f);
}

TEST(Lecnv, HeadersSwapTheirMultiByteFields)
{
    alignas(8) unsigned char header[64];
    // Each byte holds its own offset, so a moved value shows which field covered it: header[4] ==
    // 7 means a 4-byte field at 4..7 was reversed, header[12] == 19 an 8-byte field at 12..19.
    for (int i = 0; i < 64; ++i)
        header[i] = static_cast<unsigned char>(i);
    qvConvHdrLE(reinterpret_cast<std_rec_hdr*>(header));
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[4], 7);
    EXPECT_EQ(header[12], 19);
    EXPECT_EQ(header[20], 27);
    EXPECT_EQ(header[28], 31);
    EXPECT_EQ(header[32], 32);

    unsigned char old[48];
    for (int i = 0; i < 48; ++i)
        old[i] = static_cast<unsigned char>(i);
    // The older layout: old[28] == 29 is a 2-byte field at 28, old[30] == 37 an 8-byte field at
    // 30..37 and old[38] == 41 a 4-byte field at 38..41.
    qvConvOldHdrLE(old);
    EXPECT_EQ(old[28], 29);
    EXPECT_EQ(old[30], 37);
    EXPECT_EQ(old[38], 41);
}

TEST(Lecnv, DescendingColumnNumbersAreReportedAndTheItemIsStillConverted)
{
    Table t({column(130, 2), column(130, 2), column(130, 2), column(130, 2)});
    // Items (big-endian): column 3 = 0x0102, then column 2 = 0x0304.
    Bytes data{0, 3, 0, 2, 1, 2, 0, 2, 0, 2, 3, 4};
    RaisedMessages raised;
    // Each item is a column number, a length and the value, all big-endian; column 3 before column
    // 2 raises message 1164, yet both items are still converted.
    convCompSQL(data.data(), &t.def, static_cast<int32_t>(data.size()));
    EXPECT_EQ(raised.numbers(), std::vector<int>{1164});
    EXPECT_EQ(data, (Bytes{3, 0, 2, 0, 2, 1, 2, 0, 2, 0, 4, 3}));
}

TEST(Lecnv, ItemsThatCannotBeTrustedAreReported)
{
    Table t({column(130, 2), column(0, 2)});
    struct Case {
        const char* what;
        Bytes data;
        std::vector<int> messages;
    };
    // Each input is sized so that only the labelled condition arises: the first asks for column 9
    // of a two-column table, the last claims 9 bytes where 2 remain.
    const Case cases[] = {
        {"column outside the table stops", {0, 9, 0, 2, 1, 2}, {1161}},
        {"text longer than its column", {0, 1, 0, 3, 'a', 'b', 'c'}, {1163}},
        {"integer shorter than its column: reported, left alone", {0, 0, 0, 1, 5}, {1163}},
        {"item past the end of the data", {0, 0, 0, 9, 1, 2}, {1162}},
    };
    for (const Case& c : cases) {
        Bytes data = c.data;
        RaisedMessages raised;
        convCompSQL(data.data(), &t.def, static_cast<int32_t>(data.size()));
        EXPECT_EQ(raised.numbers(), c.messages) << c.what;
    }
}

TEST(Lecnv, KeyPrefixedRecordWithAnEmptyKeyConvertsOnlyTheRest)
{
    Table t({column(130, 2), column(132, 4)});
    Bytes data{0, 0, 0, 0, 0, 1, 0, 4, 1, 2, 3, 4};
    // After the zero prefix comes one item for column 1 with length 4, whose number, length and
    // 4-byte value are each reversed.
    qvConvRecLE(data.data(), &t.def, static_cast<int32_t>(data.size()), 115, 0);
    EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 1, 0, 4, 0, 4, 3, 2, 1}));
}

TEST(Lecnv, UncompressedSqlRecordGoesToHostOrderAndBackUnchanged)
{
    col_def text = column(64, 6, true, 6);
    Table t({column(132, 4, false, 0), column(130, 2, false, 4), text, column(141, 8, true, 14)});
    // The float is null, so it is swapped but not converted either way.
    const Bytes original{1, 2, 3, 4, 5, 6, 0, 0, 0, 3, 'a', 'b', 'c', 0, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8};
    Bytes data = original;
    qvConvRecLE(data.data(), &t.def, static_cast<int32_t>(data.size()), 5, 0);
    EXPECT_NE(data, original);
    EXPECT_EQ(data[9], 0); // the text length now in host order
    EXPECT_EQ(data[8], 3);
    // The output direction undoes the input conversion exactly.
    qvConvOutputRecLE(data.data(), &t.def, static_cast<int32_t>(data.size()), 5, 0);
    EXPECT_EQ(data, original);
}

TEST(Lecnv, CompressedItemsGoToHostOrderAndBack)
{
    Table t({column(130, 2), column(64, 8, true)});
    const Bytes original{0, 0, 0, 2, 1, 2, 0, 1, 0, 7, 0, 0, 0, 3, 'x', 'y', 'z'};
    Bytes data = original;
    // The first item is column 0, length 2; the second is column 1, length 7, holding indicator
    // 0,0, text length 0,3 and "xyz", so only its number, length and text length are swapped.
    convCompSQL(data.data(), &t.def, static_cast<int32_t>(data.size()));
    EXPECT_EQ(data, (Bytes{0, 0, 2, 0, 2, 1, 1, 0, 7, 0, 0, 0, 3, 0, 'x', 'y', 'z'}));
    convCompSQLOutput(data.data(), &t.def, static_cast<int32_t>(data.size()));
    EXPECT_EQ(data, original);
}

TEST(Lecnv, FileStructureConvertsRepeatedGroupsAndSkipsRedefinitions)
{
    // Record: a 2-byte count at 0, then a group at 2 occurring twice, each
    // element a 4-byte integer; a redefinition of the count is not swapped twice.
    col_def record = column(0, 0);
    record.level = 0;
    record.elementary = 0;
    col_def count = column(130, 2, false, 0);
    count.level = 1;
    col_def redefined = column(130, 2, false, 0);
    redefined.level = 1;
    // redefine_idx marks it as a redefinition of the count; converting it too would swap 0,1 back
    // to its original order.
    redefined.redefine_idx = 1;
    col_def group = column(0, 4, false, 2);
    group.level = 1;
    group.elementary = 0;
    // The group length is 4, so its two elements lie at 2 and 6 and each 4-byte item is reversed.
    group.occurs = 2;
    col_def item = column(132, 4, false, 2);
    item.level = 2;
    Table t({record, count, redefined, group, item}, 0);
    Bytes data{0, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    convEnscribeField(data.data(), &t.def, -1, 0, static_cast<int32_t>(data.size()));
    EXPECT_EQ(data, (Bytes{1, 0, 4, 3, 2, 1, 8, 7, 6, 5}));
}

TEST(Lecnv, CompressedUpdateOfAFileIsConvertedThroughItsRecordImage)
{
    col_def record = column(0, 0);
    record.level = 0;
    record.elementary = 0;
    col_def a = column(130, 2, false, 0);
    a.level = 1;
    col_def b = column(132, 4, false, 2);
    b.level = 1;
    Table t({record, a, b}, 0);
    // One item: offset 2, length 4, big-endian.
    Bytes data{0, 2, 0, 4, 1, 2, 3, 4};
    // The item's offset 2 and length 4 pick out column b in the record image, so the value is
    // reversed as a 4-byte integer and the offset and length themselves are swapped.
    qvConvRecLE(data.data(), &t.def, static_cast<int32_t>(data.size()), 11, 0);
    EXPECT_EQ(data, (Bytes{2, 0, 4, 0, 4, 3, 2, 1}));
}

TEST(Lecnv, TokenAreaHeadersSwapTheirLengths)
{
    Bytes area{9, 9, 0, 2, 'a', 'b', 8, 8, 0, 1, 'c'};
    // Each token has 2 untouched bytes, a 2-byte length and that many data bytes; the length of 2
    // leads to the second token at offset 6. Each direction reads the length in its own source
    // order, so a round trip restores the area.
    qvConvQVSTknLE(static_cast<int32_t>(area.size()), area.data());
    EXPECT_EQ(area, (Bytes{9, 9, 2, 0, 'a', 'b', 8, 8, 1, 0, 'c'}));
    qvConvQVSOutputTknLE(static_cast<int32_t>(area.size()), area.data());
    EXPECT_EQ(area, (Bytes{9, 9, 0, 2, 'a', 'b', 8, 8, 0, 1, 'c'}));
}
