// Row-hash queries: key order, the end of the rows, encodings and row hashes.
#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

#include "KorvagentFixture.h"
#include "agent/RowEncoder.h"
#include "app/korvessa/colcmp.h"

namespace {

// The index in RowImage::values where the row hash's eight bytes appear.
const int kHash = COLCMP_ROW_HASH_COLUMN;

class RowHashTest : public ::testing::Test {
protected:
    // A query's rows, after session (truncate-spaces), logon and the query.
    std::vector<RowImage> rows(const std::string& file, const QuerySpec& spec, bool truncate = false,
                               std::vector<std::string>* blocks = nullptr, int* code = nullptr)
    {
        // Each call starts its own manager process on the given file, so no session state carries
        // from one call to the next.
        ManagerProcess manager(file, dir.path());
        AgentClient client(manager.port());
        // An unconnected client gives no rows, and the size assertions of the caller then fail.
        if (!client.connected())
            return {};
        EXPECT_EQ(client.request(sessionRequest(truncate)).code, 0);
        EXPECT_EQ(client.request("<IPC type=\"rqst-logon\"><host type=\"source\"/></IPC>").code, 0);
        AgentReply started = client.request(rhQueryRequest(spec));
        // The query's code is reported before it is checked, so callers can test a refused query.
        if (code)
            *code = started.code;
        if (started.code != 0)
            return {};
        std::vector<RowImage> out = readAllRows(client, blocks);
        // The end stays the end.
        AgentReply again = client.request(simpleRequest("rqst-get-next-block"));
        EXPECT_EQ(again.code, 0);
        EXPECT_TRUE(again.payload.empty());
        client.request(simpleRequest("rqst-meta-hangup"));
        return out;
    }
    TempDir dir;
    std::string db = dir.file("a.db");
};

// The stand-in a value too long for a row image travels as.
std::string standIn(const std::string& value)
{
    // 80 bytes holds the prefix, sixteen hex digits and the decimal size of any std::string.
    char text[80];
    snprintf(text, sizeof text, "<xxh3 %016llx, %zu bytes>",
             static_cast<unsigned long long>(rowHash(value.data(), value.size())), value.size());
    return text;
}

// A spec keyed on one column in the given format, with no compare or hash columns.
QuerySpec keyedOn(const std::string& table, const std::string& key, const std::string& format)
{
    QuerySpec spec;
    spec.table = table;
    spec.keys = {{key, format}};
    return spec;
}

TEST_F(RowHashTest, NumberKeysComeInNumericOrderThenTheEmptyBlock)
{
    sqliteExec(db, "CREATE TABLE t (k INTEGER, v TEXT); INSERT INTO t VALUES (2,'b'),(10,'j'),(9,'i');");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.hashes = {{"v", "string"}};
    std::vector<RowImage> got = rows(db, spec);
    ASSERT_EQ(got.size(), 3u);
    // Numeric order gives 2, 9, 10; comparing them as text would give 10, 2, 9.
    EXPECT_EQ(got[0].values[0], "2");
    EXPECT_EQ(got[1].values[0], "9");
    EXPECT_EQ(got[2].values[0], "10");
    EXPECT_EQ(got[0].values[kHash].size(), 8u);
}

TEST_F(RowHashTest, ShuffledRowsComeInTheComparatorsKeyOrder)
{
    // Text keys under number sort through the key function; real keys natively.
    std::vector<int> order(10000);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string sql = "CREATE TABLE t (k TEXT, r REAL, v TEXT); BEGIN;";
    for (int i : order)
        sql += "INSERT INTO t VALUES ('" + std::to_string(i - 5000) + "." + std::to_string(i % 7) + "', " +
               std::to_string((i * 7919) % 10000) + ".25, 'v');";
    sqliteExec(db, sql + "COMMIT;");
    struct Case {
        const char* key;
        const char* format;
        int compareType;
    } cases[] = {{"k", "number", COLCMP_TYPE_DECIMAL}, {"r", "float", COLCMP_TYPE_BINARY_FLOAT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<RowImage> got = rows(db, keyedOn("t", c.key, c.format));
        ASSERT_EQ(got.size(), 10000u);
        // The key's image sits at its column's position in the table: k is column 0 and r is
        // column 1.
        int position = std::string(c.key) == "k" ? 0 : 1;
        for (size_t i = 1; i < got.size(); ++i) {
            const std::string& a = got[i - 1].values[position];
            const std::string& b = got[i].values[position];
            C_ColumnValue source{reinterpret_cast<const unsigned char*>(a.data()), int(a.size()), 1, 0};
            C_ColumnValue target{reinterpret_cast<const unsigned char*>(b.data()), int(b.size()), 1, 0};
            int type = c.compareType;
            C_ColumnLocator locator{};
            locator.count = 1;
            locator.sourceValues = &source;
            locator.targetValues = &target;
            locator.compareTypes = &type;
            locator.rowHashSlot = -1;
            // Each adjacent pair goes through COLCMP_compareColumn with the case's compare type; a
            // result below zero means the earlier row sorts strictly before the later one.
            ASSERT_LT(COLCMP_compareColumn(&locator, 0, 0), 0) << "row " << i;
        }
    }
}

TEST_F(RowHashTest, TimestampKeysInMixedFormsComeInTimeOrder)
{
    // The values mix a date alone, 'T' and blank separators, and missing seconds; each comes back
    // as date, time and six fraction digits, so '2024-01-01 23:59' becomes '2024-01-01
    // 23:59:00.000000'.
    sqliteExec(db, "CREATE TABLE t (at DATETIME); INSERT INTO t VALUES ('2024-01-02'), ('2024-01-01T23:59:59.5'), "
                   "('2024-01-01 23:59'), ('2023-12-31 00:00:00.000001');");
    std::vector<RowImage> got = rows(db, keyedOn("t", "at", "timestamp"));
    ASSERT_EQ(got.size(), 4u);
    const char* expected[] = {"2023-12-31 00:00:00.000001", "2024-01-01 23:59:00.000000", "2024-01-01 23:59:59.500000",
                              "2024-01-02 00:00:00.000000"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(got[i].values[0], expected[i]);
}

TEST_F(RowHashTest, EmptyTableGivesOnlyTheEmptyBlock)
{
    sqliteExec(db, "CREATE TABLE t (k INTEGER);");
    // An empty table gives no rows, and rows() still checks that a further block request stays
    // empty.
    EXPECT_TRUE(rows(db, keyedOn("t", "k", "number")).empty());
}

TEST_F(RowHashTest, NullKeysFollowSortNulls)
{
    sqliteExec(db, "CREATE TABLE t (k TEXT); INSERT INTO t VALUES ('b'),(NULL),('a');");
    for (const char* nulls : {"low", "high"}) {
        SCOPED_TRACE(nulls);
        QuerySpec spec = keyedOn("t", "k", "string");
        spec.sortNulls = nulls;
        std::vector<RowImage> got = rows(db, spec);
        ASSERT_EQ(got.size(), 3u);
        // With nulls low the null row comes first and "a" second; with nulls high "a" comes first
        // and the null last.
        size_t nullAt = std::string(nulls) == "low" ? 0 : 2;
        EXPECT_TRUE(got[nullAt].nulls[0]);
        EXPECT_EQ(got[nullAt == 0 ? 1 : 0].values[0], "a");
    }
}

TEST_F(RowHashTest, UnsortedGivesEveryRowAcrossSmallBlocks)
{
    std::string sql = "CREATE TABLE t (k INTEGER, v TEXT); BEGIN;";
    for (int i = 0; i < 3000; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string((i * 37) % 3000) + ", 'x');";
    sqliteExec(db, sql + "COMMIT;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.unsorted = true;
    // 4096-byte blocks split the 3000 rows over many blocks; this query runs without the session
    // and logon requests that rows() sends.
    ManagerProcess manager(db, dir.path(), {"--block-bytes", "4096"});
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    std::vector<std::string> blocks;
    std::vector<RowImage> got = readAllRows(client, &blocks);
    EXPECT_GT(blocks.size(), 5u);
    for (const std::string& b : blocks)
        EXPECT_LE(b.size(), 4096u);
    std::vector<int> keys;
    for (RowImage& r : got)
        keys.push_back(atoi(r.values[0].c_str()));
    std::sort(keys.begin(), keys.end());
    ASSERT_EQ(keys.size(), 3000u);
    // After sorting, key i at index i proves that every row came exactly once, whatever order the
    // unsorted read gave.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(keys[size_t(i)], i);
}

// The reader recycles its raw blocks and frames: long rows among short ones,
// one of them larger than a raw block (its image carries the stand-in), must
// leave no bytes behind in the rows after them, at a block size below one
// row, at one whose frames are mapped for huge pages, and at the default.
TEST_F(RowHashTest, LongRowsAmongShortOnesComeWholeAtEveryBlockSize)
{
    const int count = 30000;
    // Keys 0 and 17000 get 300000 bytes, over the 32767-byte image limit. Keys ending in 001 get
    // 20000 bytes; key 1001 gives 20000 of 'n', since 1001 % 26 is 13. All other keys get short
    // text.
    auto valueOf = [](int k) {
        if (k == 0 || k == 17000)
            return std::string(300000, char('a' + k % 26));
        if (k % 1000 == 1)
            return std::string(20000, char('a' + k % 26));
        return "s" + std::to_string(k);
    };
    std::string sql = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); BEGIN;";
    for (int k = 0; k < count; ++k)
        sql += "INSERT INTO t VALUES (" + std::to_string(k) + ", '" + valueOf(k) + "');";
    sqliteExec(db, sql + "COMMIT;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.compares = {{"v", "string"}};
    for (const char* blockBytes : {"4096", "700000", "1048576"}) {
        SCOPED_TRACE(blockBytes);
        ManagerProcess manager(db, dir.path(), {"--block-bytes", blockBytes});
        AgentClient client(manager.port());
        ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
        std::vector<RowImage> got = readAllRows(client);
        ASSERT_EQ(got.size(), size_t(count));
        for (int k = 0; k < count; ++k) {
            const std::string value = valueOf(k);
            const std::string expected = value.size() > 32767 ? standIn(value) : value;
            ASSERT_EQ(got[size_t(k)].values[0], std::to_string(k));
            ASSERT_EQ(got[size_t(k)].values[1], expected) << "row " << k;
        }
    }
}

TEST_F(RowHashTest, SameRowsInDifferentlyTypedFilesGiveIdenticalBlocks)
{
    // The same values, stored once under typed columns and once as text in another form, must
    // encode under the requested formats into byte-identical blocks.
    std::string other = dir.file("b.db");
    sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, amount DECIMAL(10,2), name VARCHAR(20), at DATETIME);");
    sqliteExec(other, "CREATE TABLE t (id TEXT, amount TEXT, name TEXT, at TEXT);");
    std::string a = "BEGIN;", b = "BEGIN;";
    for (int i = 0; i < 100; ++i) {
        std::string n = std::to_string(i);
        a += "INSERT INTO t VALUES (" + n + ", " + n + ".50, 'n" + n + "', '2024-01-02 03:04:05');";
        b += "INSERT INTO t VALUES ('" + n + "', '" + n + ".500', 'n" + n + "', '2024-01-02T03:04:05.000');";
    }
    sqliteExec(db, a + "COMMIT;");
    sqliteExec(other, b + "COMMIT;");
    QuerySpec spec = keyedOn("t", "id", "number");
    spec.compares = {{"amount", "number"}};
    spec.hashes = {{"name", "string"}, {"at", "timestamp"}, {"amount", "number"}};
    std::vector<std::string> blocksA, blocksB;
    rows(db, spec, false, &blocksA);
    rows(other, spec, false, &blocksB);
    ASSERT_FALSE(blocksA.empty());
    EXPECT_EQ(blocksA, blocksB);
    std::vector<RowImage> got = splitBlock(blocksA[0]);
    // Row 1 holds amount 1.50 in one file and '1.500' in the other, and both become "1.5".
    EXPECT_EQ(got[1].values[1], "1.5"); // 1.50 and 1.500 under number
}

TEST_F(RowHashTest, OneChangedHashValueChangesOnlyThatRowsHash)
{
    std::string other = dir.file("b.db");
    std::string sql = "CREATE TABLE t (k INTEGER, v TEXT, w TEXT); BEGIN;";
    for (int i = 0; i < 50; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'v', 'w');";
    sqliteExec(db, sql + "COMMIT;");
    // The two files differ only in w of row 17.
    sqliteExec(other, sql + "UPDATE t SET w = 'W' WHERE k = 17; COMMIT;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.hashes = {{"v", "string"}, {"w", "string"}};
    std::vector<RowImage> a = rows(db, spec), b = rows(other, spec);
    ASSERT_EQ(a.size(), 50u);
    ASSERT_EQ(b.size(), 50u);
    for (size_t i = 0; i < 50; ++i)
        EXPECT_EQ(a[i].values[kHash] == b[i].values[kHash], i != 17) << i;
}

TEST_F(RowHashTest, TruncateSpacesMakesTrailingBlanksEqual)
{
    std::string other = dir.file("b.db");
    // The files differ only in trailing blanks, in keys and values alike; with truncate-spaces on,
    // each pair of rows gives the same raw bytes and the key "abc".
    sqliteExec(db, "CREATE TABLE t (k TEXT, v TEXT); INSERT INTO t VALUES ('abc  ', 'x  '), ('b', 'y');");
    sqliteExec(other, "CREATE TABLE t (k TEXT, v TEXT); INSERT INTO t VALUES ('abc', 'x'), ('b', 'y ');");
    QuerySpec spec = keyedOn("t", "k", "string");
    spec.compares = {{"v", "string"}};
    spec.hashes = {{"v", "string"}};
    std::vector<RowImage> a = rows(db, spec, true), b = rows(other, spec, true);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(a[i].raw, b[i].raw);
    EXPECT_EQ(a[0].values[0], "abc");
}

TEST_F(RowHashTest, RowsOutOfKeyOrderEndTheReadWithCode2)
{
    // SQLite sorts a text before every blob, the comparator by bytes: the
    // read must not go on silently.
    sqliteExec(db, "CREATE TABLE t (k TEXT); INSERT INTO t VALUES ('b'), (x'61'), ('c');");
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(keyedOn("t", "k", "string"))).code, 0);
    AgentReply r = client.request(simpleRequest("rqst-get-next-block"));
    // Up to three more blocks are asked for while rows keep coming; the read must stop with code 2
    // rather than end normally.
    for (int i = 0; i < 3 && r.code == 0 && !r.payload.empty(); ++i)
        r = client.request(simpleRequest("rqst-get-next-block"));
    EXPECT_EQ(r.code, 2) << r.text;
}

TEST_F(RowHashTest, ManySmallBlocksComeInKeyOrderWithNothingLost)
{
    // Small blocks spread the rows over every worker of the reader: the
    // blocks must still come back in key order.
    const int n = 20000;
    std::string sql = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); BEGIN;";
    for (int i = 0; i < n; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'value " + std::to_string(i % 97) + "');";
    sqliteExec(db, sql + "COMMIT;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.hashes = {{"v", "string"}};
    // 4096-byte blocks spread the 20000 rows over more than 20 blocks.
    ManagerProcess manager(db, dir.path(), {"--block-bytes", "4096"});
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    std::vector<std::string> blocks;
    std::vector<RowImage> got = readAllRows(client, &blocks);
    EXPECT_GT(blocks.size(), 20u);
    for (const std::string& b : blocks)
        EXPECT_LE(b.size(), 4096u);
    ASSERT_EQ(got.size(), size_t(n));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(got[size_t(i)].values[0], std::to_string(i)) << "row " << i;
}

// Row-hash frames go stored, the rows as they are, unless the manager is
// told to deflate them; either way the server's channel reads the same rows,
// between the agent's deflated replies on one connection.
TEST_F(RowHashTest, BlocksGoStoredUnlessDeflateIsAskedAndCarryTheSameRows)
{
    const int n = 20000;
    std::string sql = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); BEGIN;";
    for (int i = 0; i < n; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'value " + std::to_string(i % 97) + "');";
    sqliteExec(db, sql + "COMMIT;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.compares = {{"v", "string"}}; // repeated values: deflate shrinks the blocks
    struct Read {
        std::vector<std::string> blocks;
        // blockBytes sums the payloads received; messageBytes and wireBytes come from the wb and
        // wcb attributes of the stats reply.
        long long blockBytes = 0, wireBytes = 0, messageBytes = 0;
    };
    auto read = [&](const std::vector<std::string>& options) {
        Read r;
        ManagerProcess manager(db, dir.path(), options);
        AgentClient client(manager.port());
        EXPECT_EQ(client.request(rhQueryRequest(spec)).code, 0);
        readAllRows(client, &r.blocks);
        for (const std::string& b : r.blocks)
            r.blockBytes += (long long)b.size();
        AgentReply stats = client.request(simpleRequest("rqst-stats"));
        std::smatch m;
        // Without a match both counts stay 0, and the check on messageBytes fails.
        if (std::regex_search(stats.text, m, std::regex(" wb=\"(\\d+)\" wcb=\"(\\d+)\"")))
            r.messageBytes = std::stoll(m[1]), r.wireBytes = std::stoll(m[2]);
        // The agent's messages also include the replies other than blocks, so wb must exceed the
        // block payloads alone.
        EXPECT_GT(r.messageBytes, r.blockBytes) << stats.text;
        return r;
    };
    const Read stored = read({"--block-bytes", "65536"});
    const Read deflated = read({"--block-bytes", "65536", "--deflate-blocks"});
    ASSERT_GT(stored.blocks.size(), 3u);
    // Where the blocks are cut follows the workers' pace: the rows must agree.
    auto rows = [](const Read& r) {
        std::string all;
        for (const std::string& block : r.blocks)
            all += block;
        return all;
    };
    // The concatenated blocks must match even where the cut points differ.
    EXPECT_EQ(rows(stored), rows(deflated));
    // What the agent sent, as the wire carried it: the blocks whole when
    // stored (only the small replies shrink), under half of them deflated.
    EXPECT_GE(stored.wireBytes, stored.blockBytes);
    // The repeated values let deflate carry the blocks in under half their size on the wire.
    EXPECT_LT(deflated.wireBytes, deflated.blockBytes / 2);
}

// Rows read through a memory mapping of the file, whole or in part (the
// rest by pread), are the rows read without one. Where the blocks are cut
// follows the workers' pace, so the rows are compared, not the cuts.
TEST_F(RowHashTest, MappedReadsGiveTheSameRows)
{
    // 30000 rows from a recursive query: v varies with i*7 % 30011, and r is i/3 as a real, which
    // is hashed as a float.
    sqliteExec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT, r REAL);"
                   "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 30000)"
                   "INSERT INTO t SELECT i, printf('value %05d', i * 7 % 30011), i / 3.0 FROM c;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.compares = {{"v", "string"}};
    spec.hashes = {{"r", "float"}};
    auto read = [&](const std::vector<std::string>& options) {
        ManagerProcess manager(db, dir.path(), options);
        AgentClient client(manager.port());
        EXPECT_EQ(client.request(rhQueryRequest(spec)).code, 0);
        std::vector<std::string> blocks;
        EXPECT_EQ(readAllRows(client, &blocks).size(), 30000u);
        EXPECT_GT(blocks.size(), 3u);
        std::string rows;
        for (const std::string& block : blocks)
            rows += block;
        return rows;
    };
    const std::string plain = read({"--block-bytes", "65536"});
    // A 65536-byte mapping covers only part of the file, so the rest is read by pread; the much
    // larger limit maps the whole file.
    EXPECT_EQ(read({"--block-bytes", "65536", "--mmap-bytes", "65536"}), plain);
    EXPECT_EQ(read({"--block-bytes", "65536", "--mmap-bytes", "1099511627776"}), plain);
}

// The stats reply times the whole query, also while the server takes its
// time between blocks: the fetch and send times are parts of it.
TEST_F(RowHashTest, StatsTimeTheWholeQuery)
{
    std::string sql = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT); BEGIN;";
    for (int i = 0; i < 3000; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'value " + std::to_string(i) + "');";
    sqliteExec(db, sql + "COMMIT;");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.hashes = {{"v", "string"}};
    ManagerProcess manager(db, dir.path(), {"--block-bytes", "4096"});
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    int blocks = 0;
    for (AgentReply r = client.request(simpleRequest("rqst-get-next-block")); r.code == 0 && !r.payload.empty();
         r = client.request(simpleRequest("rqst-get-next-block"))) {
        // Sleeping 300 ms after each of the first four blocks adds at least 1.2 s, so tott must be
        // at least 1200000 in microseconds.
        if (++blocks <= 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_GT(blocks, 4);
    AgentReply stats = client.request(simpleRequest("rqst-stats"));
    ASSERT_EQ(stats.code, 0) << stats.text;
    // A missing attribute reads as -1, which fails the checks that expect 0 or more and the
    // exact-value checks.
    auto attribute = [&](const char* name) {
        std::smatch m;
        const std::regex pattern(std::string(" ") + name + "=\"(\\d+)\"");
        return std::regex_search(stats.text, m, pattern) ? std::stoll(m[1]) : -1LL;
    };
    const long long total = attribute("tott");
    EXPECT_GE(total, 1200000) << stats.text;
    EXPECT_LT(total, 60000000) << stats.text;
    EXPECT_GE(attribute("rhft"), 0) << stats.text;
    EXPECT_LE(attribute("rhft"), total) << stats.text;
    EXPECT_LE(attribute("ipct"), total) << stats.text;
    EXPECT_EQ(attribute("frt"), 0) << stats.text;
    EXPECT_EQ(attribute("frcnt"), 1) << stats.text;
}

TEST_F(RowHashTest, RowsOutOfKeyOrderAcrossABlockBoundaryEndTheRead)
{
    // Text keys of 7 bytes, then a blob SQLite sorts after them but the
    // comparator before. Over this range of row counts the blob falls at the
    // start of a block at least once (a raw block holds about 630 such rows
    // with 4096-byte blocks); each read must still end with code 2.
    std::string sql = "BEGIN;";
    // 31 tables, of 600 to 660 rows in steps of 2, move the blob's place against the block
    // boundaries.
    for (int n = 600; n <= 660; n += 2) {
        const std::string table = "t" + std::to_string(n);
        sql += "CREATE TABLE " + table + " (k);";
        for (int i = 0; i < n; ++i) {
            char key[16];
            // The format gives 7-byte keys, from "k000000" upwards.
            snprintf(key, sizeof key, "k%06d", i);
            sql += "INSERT INTO " + table + " VALUES ('" + key + "');";
        }
        sql += "INSERT INTO " + table + " VALUES (x'30');";
    }
    sqliteExec(db, sql + "COMMIT;");
    ManagerProcess manager(db, dir.path(), {"--block-bytes", "4096"});
    AgentClient client(manager.port());
    for (int n = 600; n <= 660; n += 2) {
        ASSERT_EQ(client.request(rhQueryRequest(keyedOn("t" + std::to_string(n), "k", "string"))).code, 0);
        size_t rows = 0;
        AgentReply r = client.request(simpleRequest("rqst-get-next-block"));
        // At most ten more blocks are read; every read must stop with code 2, and the rows sent
        // before the stop never exceed the table's count.
        for (int i = 0; i < 10 && r.code == 0 && !r.payload.empty(); ++i) {
            rows += splitBlock(r.payload).size();
            r = client.request(simpleRequest("rqst-get-next-block"));
        }
        EXPECT_EQ(r.code, 2) << "table of " << n << " rows: " << r.text;
        EXPECT_LE(rows, size_t(n)) << "table of " << n << " rows";
    }
}

TEST_F(RowHashTest, AValueTheFormatCannotEncodeAnswers4NamingTheColumn)
{
    // 'not a date' cannot be encoded as a timestamp; the query still starts with code 0, and the
    // failure appears at the first block as code 4 naming column d.
    sqliteExec(db, "CREATE TABLE t (k INTEGER, d TEXT); INSERT INTO t VALUES (1, 'not a date');");
    QuerySpec spec = keyedOn("t", "k", "number");
    spec.compares = {{"d", "timestamp"}};
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    AgentReply r = client.request(simpleRequest("rqst-get-next-block"));
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.text.find("column d"), std::string::npos) << r.text;
}

TEST_F(RowHashTest, RequestsWithoutTheirStateOrUnknownColumnsAnswer1)
{
    sqliteExec(db, "CREATE TABLE t (k INTEGER);");
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    // A block request before any query, an unknown column, delta-info with no state, an unknown
    // request type and malformed XML each answer code 1.
    EXPECT_EQ(client.request(simpleRequest("rqst-get-next-block")).code, 1);
    EXPECT_EQ(client.request(rhQueryRequest(keyedOn("t", "nope", "number"))).code, 1);
    EXPECT_EQ(client.request(simpleRequest("rqst-delta-info")).code, 1);
    EXPECT_EQ(client.request(simpleRequest("rqst-no-such")).code, 1);
    EXPECT_EQ(client.request("<not-xml").code, 1);
}

} // namespace
