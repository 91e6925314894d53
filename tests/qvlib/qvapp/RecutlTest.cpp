// Trail record utilities: record type names, the operation filter, hex text
// and key-value sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../qvstd/RaisedMessages.h"
#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvstd/file_def.h"

namespace {

TEST(Recutl, RecordTypeNames)
{
    struct Case {
        int32_t type;
        const char *name;
    } cases[] = {{1, "Abort"},        {2, "Commit"},       {3, "Delete"},           {5, "Insert"},
                 {6, "Prepared"},     {8, "TransBegin"},   {10, "Update"},          {11, "UpdateComp"},
                 {15, "FieldComp"},   {90, "QVSSQLCol"},   {100, "QVSPurgedata"},   {115, "QVSKeyFieldComp"},
                 {116, "LobData"},
                 {132, "QVSSequenceValue"}, {150, "RestartAbend"}, {151, "RestartOK"}, {152, "RecoveryEnd"},
                 {160, "DDL OP"},     {200, "BulkIO"},     {201, "QVSFileClose"},   {251, "LibCloseTrace"},
                 {0, "UnKnown"},      {4, "UnKnown"},      {-1, "UnKnown"}};
    for (const Case &c : cases) {
        char text[32] = "";
        EXPECT_STREQ(qvRecGetTextFromRecordType(c.type, text), c.name);
        EXPECT_STREQ(text, c.name);
    }
    EXPECT_STREQ(qvRecGetTextFromRecordType(5, nullptr), "Insert");
}

TEST(Recutl, OperationFilter)
{
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    EXPECT_EQ(qvValidateOptype(table.get(), 2), 1);
    table->trig.colid_type = 1;
    table->trig.do_updates = 1;
    EXPECT_EQ(qvValidateOptype(table.get(), 2), 0);
    EXPECT_EQ(qvValidateOptype(table.get(), 3), 0);
    EXPECT_EQ(qvValidateOptype(table.get(), 115), 1);
}

TEST(Recutl, HexText)
{
    unsigned char buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(qvHexStrToBin("0aFF", 4, buffer, 4), 2);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);
    EXPECT_EQ(qvHexStrToBin("0g", 2, buffer, 4), -1);
    {
        RaisedMessages raised;
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(qvHexStrToBin("0102030405", 10, buffer, 4), -1);
        EXPECT_EQ(raised.numbers(), std::vector<int>{1072});
        EXPECT_EQ(buffer[0], 0xEE);
    }
    unsigned char swap[] = {1, 2, 3, 4, 5, 6};
    qvHexStrSwapByte(swap, 6);
    EXPECT_EQ(std::vector<unsigned char>(swap, swap + 6), (std::vector<unsigned char>{3, 4, 1, 2, 5, 6}));
}

TEST(Recutl, SizesAndPaddedText)
{
    auto table = std::make_unique<file_def>();
    std::memset(table.get(), 0, sizeof(file_def));
    table->fetch_rec_len_ext = 100;
    table->num_key_cols = 2;
    EXPECT_EQ(qvGetKeyValsMaxLength(table.get()), 1024);
    table->fetch_rec_len_ext = 2000;
    EXPECT_EQ(qvGetKeyValsMaxLength(table.get()), 2048);
    char text[32];
    EXPECT_STREQ(qvFormatInt64Padded(42, text, 5), "00042");
    EXPECT_STREQ(qvFormatInt64Padded(123456, text, 3), "123456");
    EXPECT_STREQ(qvFormatInt64Padded(7, text, 1), "7");
}

TEST(Recutl, CompressedItemsOverlayTheRecordAndBack)
{
    // A file (not an SQL table): items at offsets 2 and 6 (host order).
    auto file = std::make_unique<file_def>();
    std::memset(file.get(), 0, sizeof(file_def));
    const unsigned char items[] = {2, 0, 2, 0, 'a', 'b', 6, 0, 1, 0, 'c'};
    unsigned char record[16];
    std::memset(record, '.', sizeof record);
    int32_t length = 0;
    EXPECT_EQ(qvGetOverlayCompLength(items, sizeof items, file.get()), 7);
    qvOverlayCompFields(items, sizeof items, record, file.get(), &length, nullptr);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record), 8), "..ab..c.");
    record[2] = 'x';
    unsigned char refreshed[sizeof items];
    std::memcpy(refreshed, items, sizeof items);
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
    table->ftype = 0x20;
    table->num_cols = 2;
    table->cols = cols;
    table->fetch_rec_len = 8;
    const unsigned char sqlItems[] = {1, 0, 2, 0, 'p', 'q', 0, 0, 1, 0, 'r', 9, 0, 1, 0, 's'};
    int16_t present[2] = {7, 7};
    std::memset(record, '.', sizeof record);
    qvOverlayCompFields(sqlItems, sizeof sqlItems, record, table.get(), &length, present);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record), 8), "pq..r...");
    EXPECT_EQ(present[0], 1);
    EXPECT_EQ(present[1], 1);
}

}  // namespace
