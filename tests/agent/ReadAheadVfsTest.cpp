// The read-ahead file layer: a scan through it reads exactly what SQLite's own
// layer reads, in far fewer read calls; key look-ups read no more than their
// pages; and no transaction is ever served bytes read before another
// connection changed the file, in rollback-journal and WAL databases alike.
#include "agent/ReadAheadVfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

// Read system calls and bytes read by this process so far.
struct ReadTally {
    uint64_t calls = 0;
    uint64_t bytes = 0;
};

ReadTally readTally()
{
    ReadTally tally;
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscr:")
            tally.calls = value;
        else if (key == "rchar:")
            tally.bytes = value;
    }
    return tally;
}

class Db {
public:
    Db(const std::string& file, const char* vfs, int flags = SQLITE_OPEN_READONLY)
    {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, vfs), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~Db() { sqlite3_close_v2(db_); }
    sqlite3* handle() const { return db_; }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    // Every row of the scan, in key order, as one text; rows counted.
    std::string scan(const std::string& sql = "SELECT ID, A, B FROM T ORDER BY ID", int64_t* rows = nullptr)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        std::string all;
        int64_t count = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++count;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                all.append(text ? reinterpret_cast<const char*>(text) : "NULL");
                all.push_back('|');
            }
            all.push_back('\n');
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (rows)
            *rows = count;
        return all;
    }

    int64_t scalar(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sqlite3_errmsg(db_);
        const int64_t value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// A table of rows whose texts vary in length (some spill into overflow pages),
// filled in a shuffled key order with deletes between, so that its pages do
// not lie in key order in the file; vacuumed, they do.
void fill(const std::string& file, int rows, const char* journal, bool vacuum = false)
{
    Db db(file, nullptr, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec(std::string("PRAGMA journal_mode = ") + journal);
    db.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, A INTEGER, B TEXT)");
    std::vector<int> keys(size_t(rows) * 2);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = int(i);
    std::mt19937 random(7);
    std::shuffle(keys.begin(), keys.end(), random);
    db.exec("BEGIN");
    for (int key : keys) {
        const size_t length = key % 97 == 0 ? 6000 : size_t(key % 50);
        db.exec("INSERT INTO T VALUES (" + std::to_string(key) + ", " + std::to_string(key * 3) + ", '" +
                std::string(length, char('a' + key % 26)) + "')");
    }
    db.exec("DELETE FROM T WHERE ID % 2 = 1");
    db.exec("COMMIT");
    if (vacuum)
        db.exec("VACUUM");
}

// The scan of a table whose pages lie in key order takes far fewer reads;
// where they do not, it reads page by page. Either way it reads the same rows.
class ReadAheadVfsLayouts : public ::testing::TestWithParam<bool> { };

TEST_P(ReadAheadVfsLayouts, AScanReadsWhatTheDefaultLayerReads)
{
    ASSERT_NE(readAheadVfsName(), nullptr);
    const bool inOrder = GetParam();
    TempDir dir;
    const std::string file = dir.file("t.db");
    fill(file, 20000, "DELETE", inOrder);
    const int64_t pages = Db(file, nullptr).scalar("PRAGMA page_count");
    ASSERT_GT(pages, 200);

    int64_t plainRows = 0;
    int64_t aheadRows = 0;
    const ReadTally before = readTally();
    const std::string plain = Db(file, nullptr).scan("SELECT ID, A, B FROM T ORDER BY ID", &plainRows);
    const ReadTally between = readTally();
    const std::string ahead = Db(file, readAheadVfsName()).scan("SELECT ID, A, B FROM T ORDER BY ID", &aheadRows);
    const ReadTally after = readTally();

    EXPECT_EQ(plainRows, 20000);
    EXPECT_EQ(aheadRows, plainRows);
    EXPECT_TRUE(ahead == plain) << "the scans differ";
    const uint64_t plainCalls = between.calls - before.calls;
    const uint64_t aheadCalls = after.calls - between.calls;
    EXPECT_GE(plainCalls, uint64_t(pages) / 2);
    if (inOrder) {
        EXPECT_LT(aheadCalls * 4, plainCalls) << "plain " << plainCalls << ", read ahead " << aheadCalls;
    } else {
        EXPECT_LE(aheadCalls, plainCalls + plainCalls / 10) << "plain " << plainCalls << ", read ahead " << aheadCalls;
    }
}

INSTANTIATE_TEST_SUITE_P(PageOrder, ReadAheadVfsLayouts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InKeyOrder" : "Shuffled");
                         });

TEST(ReadAheadVfs, KeyLookUpsReadOnlyTheirPages)
{
    TempDir dir;
    const std::string file = dir.file("t.db");
    fill(file, 20000, "DELETE");
    Db db(file, readAheadVfsName());
    db.exec("PRAGMA cache_size = 0"); // every look-up reads its pages again
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT A FROM T WHERE ID = ?1", -1, &stmt, nullptr), SQLITE_OK);
    std::mt19937 random(11);
    const int lookUps = 300;
    const ReadTally before = readTally();
    for (int i = 0; i < lookUps; ++i) {
        const int key = int(random() % 20000) * 2;
        sqlite3_bind_int(stmt, 1, key);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(stmt, 0), key * 3);
        sqlite3_reset(stmt);
    }
    const ReadTally after = readTally();
    sqlite3_finalize(stmt);
    // A descent reads the root, an interior page or two and a leaf, and the
    // header at each transaction: far below one read-ahead (32 KB) each.
    const uint64_t bytes = after.bytes - before.bytes;
    EXPECT_LT(bytes, uint64_t(lookUps) * 6 * 4096) << bytes / lookUps << " bytes a look-up";
}

// A journal mode, and the statements that put another connection's change
// into the database file itself.
struct Mode {
    const char* journal;
    const char* toFile;
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.journal;
}

class ReadAheadVfsModes : public ::testing::TestWithParam<Mode> { };

// The first rows of the table: their pages, and the ones read ahead after
// them, are what a later transaction must not be served again.
const char kFirstRows[] = "SELECT ID, A, B FROM T ORDER BY ID LIMIT 20";

TEST_P(ReadAheadVfsModes, ATransactionSeesTheChangesCommittedBeforeIt)
{
    TempDir dir;
    const std::string file = dir.file("t.db");
    fill(file, 10000, GetParam().journal, true);
    Db writer(file, nullptr, SQLITE_OPEN_READWRITE);
    Db reader(file, readAheadVfsName());
    // The first rows, then the last one: the reads left off far from the
    // first rows, whose pages read ahead stay in hand.
    reader.exec("BEGIN");
    const std::string first = reader.scan(kFirstRows);
    reader.scalar("SELECT A FROM T WHERE ID = (SELECT max(ID) FROM T)");
    reader.exec("COMMIT");
    EXPECT_TRUE(first == Db(file, nullptr).scan(kFirstRows));

    // Every row changes, and the change reaches the database file.
    writer.exec("UPDATE T SET A = A + 1, B = B || 'x'");
    writer.exec(GetParam().toFile);
    const std::string second = reader.scan(kFirstRows);
    EXPECT_FALSE(second == first);
    EXPECT_TRUE(second == Db(file, nullptr).scan(kFirstRows)) << "the reader was served bytes read before the change";
}

TEST_P(ReadAheadVfsModes, AnOpenReadTransactionKeepsItsSnapshot)
{
    TempDir dir;
    const std::string file = dir.file("t.db");
    fill(file, 10000, GetParam().journal, true);
    Db writer(file, nullptr, SQLITE_OPEN_READWRITE);
    writer.exec("PRAGMA busy_timeout = 0");
    Db reader(file, readAheadVfsName());
    reader.exec("BEGIN");
    const std::string before = reader.scan(kFirstRows);

    // A rollback journal's writer cannot commit past the reader's lock; a WAL
    // writer commits and checkpoints what it may.
    char* error = nullptr;
    const int rc = sqlite3_exec(writer.handle(), "UPDATE T SET A = A + 1", nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc == SQLITE_OK)
        sqlite3_exec(writer.handle(), "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);

    EXPECT_TRUE(reader.scan(kFirstRows) == before) << "the open transaction saw another snapshot";
    EXPECT_TRUE(reader.scan() == reader.scan()); // the whole table, twice alike
    reader.exec("COMMIT");
    EXPECT_EQ(rc == SQLITE_OK, std::string(GetParam().journal) == "WAL");
    if (rc == SQLITE_OK) {
        EXPECT_FALSE(reader.scan(kFirstRows) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Journals, ReadAheadVfsModes,
                         ::testing::Values(Mode{"DELETE", "SELECT 1"}, Mode{"WAL", "PRAGMA wal_checkpoint(TRUNCATE)"}),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.journal); });

} // namespace
