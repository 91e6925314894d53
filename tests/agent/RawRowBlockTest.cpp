// Raw row blocks: values come back as the database gave them, a first row
// larger than the block grows it, later rows wait for the next block, and the
// context row is the previous block's last row.
#include "agent/RawRowBlock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace {

struct Statement {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    explicit Statement(const std::string& sql)
    {
        EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    ~Statement()
    {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    bool step() { return sqlite3_step(stmt) == SQLITE_ROW; }
};

std::string bytesOf(const SqlValue& v)
{
    return std::string(v.bytes, size_t(v.length));
}

TEST(RawRowBlock, EveryTypeReadsBackAsStepped)
{
    Statement s("VALUES (1, -9000000000, 2.5, 'text', x'00ff00', NULL, ''), (2, 0, -0.25, 'é', x'', NULL, 'z')");
    RawRowBlock block(4096);
    while (s.step())
        ASSERT_TRUE(block.append(s.stmt, 7));
    ASSERT_EQ(block.rows(), 2u);
    SqlValue v[7];
    size_t at = block.read(0, 7, v);
    EXPECT_EQ(v[0].type, SQLITE_INTEGER);
    EXPECT_EQ(v[1].integer, -9000000000LL);
    EXPECT_EQ(v[2].type, SQLITE_FLOAT);
    EXPECT_EQ(v[2].real, 2.5);
    EXPECT_EQ(v[3].type, SQLITE_TEXT);
    EXPECT_EQ(bytesOf(v[3]), "text");
    EXPECT_EQ(v[3].bytes[4], '\0');
    EXPECT_EQ(v[4].type, SQLITE_BLOB);
    EXPECT_EQ(bytesOf(v[4]), std::string("\0\xff\0", 3));
    EXPECT_EQ(v[5].type, SQLITE_NULL);
    EXPECT_EQ(v[6].type, SQLITE_TEXT);
    EXPECT_EQ(v[6].length, 0);
    at = block.read(at, 7, v);
    EXPECT_EQ(at, block.used());
    EXPECT_EQ(v[2].real, -0.25);
    EXPECT_EQ(bytesOf(v[3]), "é");
    EXPECT_EQ(v[4].type, SQLITE_BLOB);
    EXPECT_EQ(v[4].length, 0);
    EXPECT_EQ(bytesOf(v[6]), "z");
}

TEST(RawRowBlock, AFirstRowLargerThanTheBlockGrowsItAndTheNextWaits)
{
    Statement s("VALUES (1, hex(zeroblob(3000))), (2, hex(zeroblob(4000)))");
    RawRowBlock block(100);
    ASSERT_TRUE(s.step());
    ASSERT_TRUE(block.append(s.stmt, 2)); // 6000 characters in a 100-byte block
    ASSERT_TRUE(s.step());
    EXPECT_FALSE(block.append(s.stmt, 2)) << "a second row never grows the block";
    EXPECT_EQ(block.rows(), 1u);
    SqlValue v[2];
    EXPECT_EQ(block.read(0, 2, v), block.used());
    EXPECT_EQ(v[1].length, 6000);

    RawRowBlock next(100);
    next.appendLastRowOf(block);
    EXPECT_TRUE(next.firstRowIsContext);
    ASSERT_TRUE(next.append(s.stmt, 2)) << "the first own row after a context row may grow the block";
    EXPECT_EQ(next.rows(), 2u);
    size_t at = next.read(0, 2, v);
    EXPECT_EQ(v[1].length, 6000);
    EXPECT_EQ(next.read(at, 2, v), next.used());
    EXPECT_EQ(v[0].integer, 2);
    EXPECT_EQ(v[1].length, 8000);
}

// The reader's blocks lie side by side in one mapping: a first row larger
// than its block moves the block into memory of its own, never over its
// neighbour, and short rows after a clear read back without the long row's bytes.
TEST(RawRowBlock, ABlockInSharedMemoryGrowsIntoItsOwnAndLeavesItsNeighbourAlone)
{
    std::string memory(200, '\xab');
    unsigned char* base = reinterpret_cast<unsigned char*>(&memory[0]);
    RawRowBlock block(base, 100);
    Statement s("VALUES (1, hex(zeroblob(3000))), (2, 'ab'), (3, NULL)");
    ASSERT_TRUE(s.step());
    ASSERT_TRUE(block.append(s.stmt, 2));
    EXPECT_EQ(memory.substr(100), std::string(100, '\xab')) << "the neighbour's bytes stay as they were";
    SqlValue v[2];
    block.read(0, 2, v);
    EXPECT_EQ(v[1].length, 6000);
    EXPECT_EQ(bytesOf(v[1]), std::string(6000, '0'));

    block.clear();
    size_t at = 0;
    for (int row = 2; row <= 3; ++row) {
        ASSERT_TRUE(s.step());
        ASSERT_TRUE(block.append(s.stmt, 2));
    }
    EXPECT_EQ(block.rows(), 2u);
    at = block.read(at, 2, v);
    EXPECT_EQ(v[0].integer, 2);
    EXPECT_EQ(bytesOf(v[1]), "ab");
    EXPECT_EQ(v[1].bytes[2], '\0');
    EXPECT_EQ(block.read(at, 2, v), block.used());
    EXPECT_EQ(v[0].integer, 3);
    EXPECT_EQ(v[1].type, SQLITE_NULL);
    EXPECT_EQ(memory.substr(100), std::string(100, '\xab'));
}

TEST(RawRowBlock, AFillLimitStopsLaterRowsButNeverTheFirst)
{
    Statement s("VALUES ('first row of forty characters, or close'), ('second'), ('third')");
    RawRowBlock block(4096);
    block.limitFill(20);
    ASSERT_TRUE(s.step());
    EXPECT_TRUE(block.append(s.stmt, 1)) << "the first row goes in whatever the limit";
    ASSERT_TRUE(s.step());
    EXPECT_FALSE(block.append(s.stmt, 1));
    block.clear(); // and the limit with it
    EXPECT_TRUE(block.append(s.stmt, 1));
    ASSERT_TRUE(s.step());
    EXPECT_TRUE(block.append(s.stmt, 1));
    EXPECT_EQ(block.rows(), 2u);
}

} // namespace
