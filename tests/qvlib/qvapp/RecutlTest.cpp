// Trail record utilities: record type names, the operation filter, hex text
// and key-value sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../qvstd/RaisedMessages.h"
#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/std_rec_hdr.h"

namespace {

TEST(Recutl, RecordTypeNames)
{
    struct Case {
        int32_t type;
        const char* name;
    } cases[] = {{1, "Abort"},           {2, "Commit"},
                 {3, "Delete"},          {5, "Insert"},
                 {6, "Prepared"},        {8, "TransBegin"},
                 {10, "Update"},         {11, "UpdateComp"},
                 {15, "FieldComp"},      {90, "QVSSQLCol"},
                 {100, "QVSPurgedata"},  {115, "QVSKeyFieldComp"},
                 {116, "LobData"},       {132, "QVSSequenceValue"},
                 {150, "RestartAbend"},  {151, "RestartOK"},
                 {152, "RecoveryEnd"},   {160, "DDL OP"},
                 {200, "BulkIO"},        {201, "QVSFileClose"},
                 {251, "LibCloseTrace"}, {0, "UnKnown"},
                 {4, "UnKnown"},         {-1, "UnKnown"}};
    // Numbers missing from the table, such as 0, 4 and -1, give "UnKnown"; the name is both
    // returned and copied into text.
    for (const Case& c : cases) {
        char text[32] = "";
        EXPECT_STREQ(qvRecGetTextFromRecordType(c.type, text), c.name);
        EXPECT_STREQ(text, c.name);
    }
    // With a null buffer the name is still returned.
    EXPECT_STREQ(qvRecGetTextFromRecordType(5, nullptr), "Insert");
}

TEST(Recutl, OperationFilter)
{
    auto table = std::make_unique<file_def>();
    // Zeroed so every trigger setting starts unset.
    std::memset(table.get(), 0, sizeof(file_def));
    // With nothing set, type 2 passes.
    EXPECT_EQ(qvValidateOptype(table.get(), 2), 1);
    table->trig.colid_type = 1;
    table->trig.do_updates = 1;
    // With colid_type and do_updates both 1, types 2 and 3 are filtered out while 115 still
    // passes.
    EXPECT_EQ(qvValidateOptype(table.get(), 2), 0);
    EXPECT_EQ(qvValidateOptype(table.get(), 3), 0);
    EXPECT_EQ(qvValidateOptype(table.get(), 115), 1);
}

TEST(Recutl, HexText)
{
    unsigned char buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Four hex digits give two bytes, in upper or lower case; the result is the byte count.
    EXPECT_EQ(qvHexStrToBin("0aFF", 4, buffer, 4), 2);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);
    // A non-hex digit gives -1.
    EXPECT_EQ(qvHexStrToBin("0g", 2, buffer, 4), -1);
    {
        RaisedMessages raised;
        std::memset(buffer, 0xEE, sizeof buffer);
        // Ten digits need 5 bytes but only 4 fit: the result is -1, message 1072 is raised, and
        // the first byte keeps its 0xEE fill.
        EXPECT_EQ(qvHexStrToBin("0102030405", 10, buffer, 4), -1);
        EXPECT_EQ(raised.numbers(), std::vector<int>{1072});
        EXPECT_EQ(buffer[0], 0xEE);
    }
    unsigned char swap[] = {1, 2, 3, 4, 5, 6};
    // The two-byte halves of the first four bytes trade places; 5 and 6 stay.
    qvHexStrSwapByte(swap, 6);
    EXPECT_EQ(std::vector<unsigned char>(swap, swap + 6), (std::vector<unsigned char>{3, 4, 1, 2, 5, 6}));
}

TEST(Recutl, SizesAndPaddedText)
{
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    table->fetch_rec_len_ext = 100;
    table->num_key_cols = 2;
    // With the same two key columns, 100 gives 1024 and 2000 gives 2048.
    EXPECT_EQ(qvGetKeyValsMaxLength(table.get()), 1024);
    table->fetch_rec_len_ext = 2000;
    EXPECT_EQ(qvGetKeyValsMaxLength(table.get()), 2048);
    char text[32];
    // Numbers are zero-padded to the width but never cut: 123456 with width 3 stays whole.
    EXPECT_STREQ(qvFormatInt64Padded(42, text, 5), "00042");
    EXPECT_STREQ(qvFormatInt64Padded(123456, text, 3), "123456");
    EXPECT_STREQ(qvFormatInt64Padded(7, text, 1), "7");
}

TEST(Recutl, CompressedItemsOverlayTheRecordAndBack)
{
    // A file (not an SQL table): items at offsets 2 and 6 (host order).
    auto file = std::make_unique<file_def>();
    std::memset(file.get(), 0, sizeof(file_def));
    // Each item is a 2-byte offset, a 2-byte length, then the data: "ab" at offset 2 and "c" at
    // offset 6.
    const unsigned char items[] = {2, 0, 2, 0, 'a', 'b', 6, 0, 1, 0, 'c'};
    unsigned char record[16];
    std::memset(record, '.', sizeof record);
    int32_t length = 0;
    // The overlay length runs to the end of the last item: 6 + 1 = 7.
    EXPECT_EQ(qvGetOverlayCompLength(items, sizeof items, file.get()), 7);
    qvOverlayCompFields(items, sizeof items, record, file.get(), &length, nullptr);
    EXPECT_EQ(length, 7);
    // Bytes outside the items keep their '.' fill.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 8), "..ab..c.");
    record[2] = 'x';
    unsigned char refreshed[sizeof items];
    std::memcpy(refreshed, items, sizeof items);
    // Recompressing copies record bytes back into the item data, so the x at record offset 2 lands
    // in item byte 4 and the c stays.
    qvRecompressEnscribe(record, refreshed, sizeof refreshed);
    EXPECT_EQ(refreshed[4], 'x');
    EXPECT_EQ(refreshed[10], 'c');

    // An SQL table: values go to their columns and mark them present; an
    // item naming no column ends the overlay.
    col_def cols[2] = {};
    cols[0].fetch_offset = 4;
    cols[1].fetch_offset = 0;
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    // With this ftype the first two bytes of an item name a column, whose fetch_offset places the
    // value.
    table->ftype = 0x20;
    table->num_cols = 2;
    table->cols = cols;
    table->fetch_rec_len = 8;
    // Column 1 (offset 0) gets "pq", column 0 (offset 4) gets "r", and column 9 does not exist, so
    // "s" is never placed.
    const unsigned char sqlItems[] = {1, 0, 2, 0, 'p', 'q', 0, 0, 1, 0, 'r', 9, 0, 1, 0, 's'};
    int16_t present[2] = {7, 7};
    std::memset(record, '.', sizeof record);
    qvOverlayCompFields(sqlItems, sizeof sqlItems, record, table.get(), &length, present);
    // The length is the table's fetch_rec_len, 8.
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 8), "pq..r...");
    EXPECT_EQ(present[0], 1);
    // Both present flags go from their starting 7 to 1.
    EXPECT_EQ(present[1], 1);
}

TEST(Recutl, BuiltHeaderIsMeasuredAndPrinted)
{
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    std::strcpy(table->tandem_file, "\\N.$D.S.ORDERS");
    // The syskey size shows up as the header's syskey_len.
    table->syskey = 8;
    alignas(8) unsigned char buffer[128];
    auto* hdr = reinterpret_cast<std_rec_hdr*>(buffer);
    int32_t length = 0;
    // 49 fixed bytes plus the 14 characters of the file name give 63.
    EXPECT_EQ(qvBuildStdHdr(table.get(), 0, hdr, 5, 100, 3, 'A', 77, 0, 0, 1, &length), 49 + 14);
    EXPECT_EQ(length, 63);
    EXPECT_EQ(hdr->hdr_ind, 'E');
    EXPECT_EQ(hdr->partition, 4);
    EXPECT_EQ(hdr->trans_ind, ' ');
    EXPECT_EQ(hdr->format_type, 'R');
    EXPECT_EQ(hdr->syskey_len, 8);
    EXPECT_STREQ(hdr->table, "\\N.$D.S.ORDERS");
    // Other arguments give partition 0.
    qvBuildStdHdr(table.get(), 0, hdr, 2, 0, 0, ' ', 0, 0, 0, 0, &length);
    EXPECT_EQ(hdr->partition, 0);
    // Header variable numbers map to names; an unknown one gives "<unknown variable>".
    EXPECT_STREQ(qvGetHdrVariableName(10002), "QVS_OP_TYPE");
    EXPECT_STREQ(qvGetHdrVariableName(9999), "<unknown variable>");

    RaisedMessages raised;
    // Set after building so the printout shows them: io_type 5 prints as Insert, continued 1 as Y
    // with its hex.
    hdr->io_type = 5;
    hdr->rec_len = 100;
    hdr->continued = 1;
    // The printout goes to the console, which raised captures.
    qvRecPrintStdHdr(hdr, "aa000001", 4096);
    const std::string printed = raised.console();
    EXPECT_NE(printed.find("Trail name :  aa000001\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Hdr-Ind    :     E  (x45)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Continued  :     Y  (x01)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Insert             Len   100 RBA 4096\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Name: \\N.$D.S.ORDERS\n"), std::string::npos) << printed;
}

TEST(Recutl, ColumnValuesMapIntoCompressedItems)
{
    // Each column gets the same internal and binary length; nullable columns carry a 2-byte null
    // indicator before their value.
    auto col = [](int16_t type, uint32_t ext, uint32_t in, bool nullable) {
        col_def c{};
        c.data_type = type;
        c.ext_len = ext;
        c.int_len = in;
        c.bin_len = in;
        c.null = nullable ? 1 : 0;
        return c;
    };
    col_def cols[] = {
        col(0, 5, 5, true), // 0 fixed text
        col(64, 10, 10, false), // 1 varying text
        col(132, 11, 4, false), // 2 4-byte integer
        col(141, 50, 8, true), // 3 double
        col(152, 6, 6, false), // 4 decimal text
        col(210, 5, 5, false), // 5 a type nothing maps
    };
    cols[2].scale = 2;
    char name[] = "C";
    for (col_def& c : cols)
        c.name = name;
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    std::strcpy(table->tandem_file, "S.T");
    // All six columns share the name C, so every error text names C.
    table->num_cols = 6;
    table->cols = cols;
    using Bytes = std::vector<unsigned char>;
    auto bytesOf = [](const char* p, const char* end) { return Bytes(p, end); };
    // 12.5 at scale 2 is 1250, laid out as a 4-byte int in host order.
    const int32_t scaled = 1250;
    const double two = 2.0;
    unsigned char twoBytes[8];
    // Copied so the expected bytes follow the host's double layout.
    std::memcpy(twoBytes, &two, 8);
    struct Case {
        const char* what;
        std::function<int(char**, char*)> map;
        Bytes expected;
    } cases[] = {
        {"empty text into a nullable fixed text: null, blanks",
         [&](char** p, char* e) { return qvMapAsciiField(table.get(), "", p, 0, e); },
         {0, 0, 7, 0, 0xFF, 0xFF, ' ', ' ', ' ', ' ', ' '}},
        {"text into a nullable fixed text: padded",
         [&](char** p, char* e) { return qvMapAsciiField(table.get(), "ab", p, 0, e); },
         {0, 0, 7, 0, 0, 0, 'a', 'b', ' ', ' ', ' '}},
        {"text into varying text: counted",
         [&](char** p, char* e) { return qvMapAsciiField(table.get(), "hey", p, 1, e); },
         {1, 0, 5, 0, 3, 0, 'h', 'e', 'y'}},
        {"number text into a scaled integer",
         [&](char** p, char* e) { return qvMapAsciiField(table.get(), "12.5", p, 2, e); },
         {2, 0, 4, 0, reinterpret_cast<const unsigned char*>(&scaled)[0],
          reinterpret_cast<const unsigned char*>(&scaled)[1], 0, 0}},
        {"decimal text padded",
         [&](char** p, char* e) { return qvMapAsciiField(table.get(), "-12", p, 4, e); },
         {4, 0, 6, 0, '-', '1', '2', ' ', ' ', ' '}},
        {"empty value: zero count",
         [&](char** p, char* e) { return qvMapEmptyField(table.get(), p, 1, e); },
         {1, 0, 2, 0, 0, 0}},
        {"null double: indicator and zeros",
         [&](char** p, char* e) { return qvMapNullField(table.get(), p, 3, e); },
         {3, 0, 10, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"single float widened to double",
         [&](char** p, char* e) {
             const float f = 2.0f;
             return qvMapBinaryField(table.get(), &f, 4, p, 3, e);
         },
         {3, 0, 10, 0, 0, 0, twoBytes[0], twoBytes[1], twoBytes[2], twoBytes[3], twoBytes[4], twoBytes[5], twoBytes[6],
          twoBytes[7]}},
    };
    // Each item is the column number, a 2-byte length, then the value; "ab" into the nullable
    // 5-character column gives length 7, 2 indicator bytes plus 5 padded characters, and the null
    // double gives 10, 2 plus 8 zeros.
    for (const Case& c : cases) {
        char buffer[64];
        char error[512] = "";
        char* p = buffer;
        EXPECT_EQ(c.map(&p, error), 1) << c.what << ": " << error;
        // p is left just past the item, so buffer to p is exactly what was written.
        EXPECT_EQ(bytesOf(buffer, p), c.expected) << c.what;
    }

    struct Refusal {
        const char* what;
        std::function<int(char**, char*)> map;
        const char* error;
    } refusals[] = {
        {"unknown type", [&](char** p, char* e) { return qvMapEmptyField(table.get(), p, 5, e); },
         "programming error, converting binary data for C (210)"},
        {"not a number", [&](char** p, char* e) { return qvMapAsciiField(table.get(), "12x", p, 2, e); },
         "converting C to number (input value 12x)"},
        {"double of the wrong size",
         [&](char** p, char* e) { return qvMapBinaryField(table.get(), "abc", 3, p, 3, e); },
         "programming error, binary length mismatch converting C (141)"},
        {"null of a type nothing maps", [&](char** p, char* e) { return qvMapNullField(table.get(), p, 5, e); },
         "programming error, data type not supported for column C in table S.T"},
    };
    for (const Refusal& r : refusals) {
        char buffer[64];
        char error[512] = "";
        char* p = buffer;
        EXPECT_EQ(r.map(&p, error), 0) << r.what;
        // Error texts name the column C and, for a type, its number.
        EXPECT_STREQ(error, r.error) << r.what;
        // A refused value leaves p where it was.
        EXPECT_EQ(p, buffer) << r.what;
    }
}

TEST(Recutl, DatetimeTextMapsIntoTheColumnsLayout)
{
    auto col = [](int16_t type, int16_t first, int16_t last, uint32_t length) {
        col_def c{};
        c.data_type = type;
        c.most_sig_dt = first;
        c.least_sig_dt = last;
        c.int_len = length;
        c.ext_len = length;
        c.bin_len = length;
        return c;
    };
    col_def cols[] = {
        col(191, 0, 5, 19), // 0 year to second
        col(191, 0, 8, 36), // 1 year to zone minute
        col(191, 3, 5, 8), // 2 hour to second
        col(191, 1, 2, 5), // 3 month to day
        col(192, 0, 2, 10), // 4 year to day
        col(192, 0, 8, 36), // 5 year to zone minute
        col(192, 3, 8, 25), // 6 hour to zone minute
        col(192, 1, 2, 5), // 7 month to day
    };
    // Only column 4 is nullable, so only its values carry an indicator: zero bytes when present,
    // FF FF for empty text.
    cols[4].null = 1;
    char name[] = "D";
    for (col_def& c : cols)
        c.name = name;
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    std::strcpy(table->tandem_file, "S.T");
    table->num_cols = 8;
    table->cols = cols;
    struct Case {
        int16_t column;
        const char* text;
        std::string value; // after column number and length (and indicator)
    } cases[] = {
        {0, "2024-01-05 10:20:30", std::string("\x13\0", 2) + "2024-01-05:10:20:30"},
        {0, "2024-01-05", std::string("\x13\0", 2) + "2024-01-05:00:00:00"},
        {0, "now", std::string("\x13\0", 2) + "1900-01-01:00:00:00"},
        {1, "2024-01-05 10:20:30.5 -08:00", std::string("\x24\0", 2) + "2024-01-05:10:20:30.500000000 -08:00"},
        {1, "2024-01-05 10:20:30.5", std::string("\x1D\0", 2) + "2024-01-05:10:20:30.500000000"},
        {2, "10:20", std::string("\x08\0", 2) + "10:20:00"},
        {4, "2024-01-05", std::string("\0\0", 2) + "2024-01-05"},
        {4, "2024/01/05", std::string("\0\0", 2) + "2024-01-05"},
        {4, "", std::string("\xFF\xFF", 2) + "1900-01-01"},
        {5, "2024-01-05 10:20:30.25 +05:30", "2024-01-05:10:20:30.250000000 +05:30"},
        {5, "2024-01-05:10:20:30.123456789 -01:00", "2024-01-05:10:20:30.123456789 -01:00"},
        {6, "10:20:30.5 -03:00", "10:20:30.500000000 -03:00"},
    };
    // For the type 191 columns the value carries its own 2-byte length before the text, 19 for
    // "2024-01-05:10:20:30"; missing time parts become zeros, "now" becomes 1900-01-01:00:00:00
    // and a fraction is widened to nine digits.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " into column " + std::to_string(c.column));
        char buffer[64];
        char error[512] = "";
        char* p = buffer;
        ASSERT_EQ(qvMapAsciiField(table.get(), c.text, &p, c.column, error), 1) << error;
        // The outer length covers the whole value after it, any inner length or indicator
        // included.
        const int16_t length = int16_t(c.value.size());
        // The column number and length are laid out as raw host int16 values, as the mapping
        // writes them.
        std::string expected(reinterpret_cast<const char*>(&c.column), 2);
        expected.append(reinterpret_cast<const char*>(&length), 2);
        EXPECT_EQ(std::string(buffer, p), expected + c.value);
    }
    // Month-to-day columns of both types refuse "01-05" with the same text and leave p unmoved.
    for (int16_t column : {3, 7}) {
        char buffer[64];
        char error[512] = "";
        char* p = buffer;
        EXPECT_EQ(qvMapAsciiField(table.get(), "01-05", &p, column, error), 0);
        EXPECT_STREQ(error, "standardizing timestamp format for D (input value 01-05)");
        EXPECT_EQ(p, buffer);
    }
}

TEST(Recutl, KeyValuesOfARecordTakeTheMappedKeyColumnsPresent)
{
    col_def cols[3] = {};
    for (int16_t i = 0; i < 3; ++i) {
        cols[i].col_idx = i;
        // Every column yields 2 bytes from the record at its fetch_offset.
        cols[i].io.bytes_retrieved = 2;
    }
    cols[0].fetch_offset = 0;
    cols[1].fetch_offset = 2;
    cols[2].fetch_offset = 4;
    cols[2].null = 1;
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    table->num_cols = 3;
    table->cols = cols;
    // Only columns 0 and 2 are mapped keys, so column 1 is left out.
    int16_t mappedKeys[2] = {0, 2};
    qvColumnMapping keys{};
    keys.num_mapped_keys = 2;
    keys.mapped_keys = mappedKeys;
    const int16_t present[3] = {0, 1, 2};
    const qvKeyRequest request{table.get(), &keys, 5, 3, present};
    // Column 2 is null (flag byte 1): only its number and the flag go out.
    const char record[] = {'a', 'b', 'c', 'd', 1, 'x', 'y'};
    char out[64];
    int32_t length = 0;
    qvGetPkVals(&request, record, out, &length, 0);
    // The 4 leading bytes, then column 0's number and "ab", then column 2's number and its flag: 4
    // + 2 + 2 + 2 + 1 = 11.
    ASSERT_EQ(length, 4 + 2 + 2 + 2 + 1);
    // The column numbers 0 and 2 are two-byte host values, and the final 1 is the null flag read
    // from record byte 4.
    EXPECT_EQ(std::string(out + 4, 7), std::string("\0\0ab\2\0\1", 7));
}

} // namespace
