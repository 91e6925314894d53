// The confirm step: the lookup of one row by the key values of a row image.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <thread>

#include "KorvagentFixture.h"
#include "agent/RowEncoder.h"
#include "app/korvessa/colcmp.h"

namespace {

std::string be16(int v)
{
    return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)};
}
std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A row image of (id, value) pairs; a null value is marked by nullptr.
std::string image(const std::vector<std::pair<int, const char*>>& values)
{
    std::string ids, lengths, data;
    for (auto& v : values) {
        ids += be16(v.first);
        if (!v.second) {
            lengths += be16(0x8000);
            continue;
        }
        lengths += be16(int(strlen(v.second)));
        data += v.second;
    }
    return be16(int(values.size())) + ids + lengths + data;
}

// The check request's trailer: body length, optype, status, reserved, time,
// then the rows.
std::string trailer(int optype, const std::string& sourceRow, const std::string& targetRow)
{
    std::string body = be16(optype) + be16(0) + be16(0) + be32(12345);
    if (!sourceRow.empty())
        body += "S" + be32(uint32_t(sourceRow.size())) + sourceRow;
    if (!targetRow.empty())
        body += "T" + be32(uint32_t(targetRow.size())) + targetRow;
    return be32(uint32_t(body.size())) + body;
}

class ConfirmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqliteExec(db, "CREATE TABLE t (k INTEGER, v TEXT, h TEXT); CREATE INDEX tk ON t (k);"
                       "INSERT INTO t VALUES (1, 'one', 'h1'), (2, 'two', 'h2'), (2, 'dup', 'h2b');");
        spec.table = "t";
        spec.keys = {{"k", "number"}};
        spec.compares = {{"v", "string"}};
        spec.hashes = {{"h", "string"}};
    }
    TempDir dir;
    std::string db = dir.file("a.db");
    QuerySpec spec;
};

TEST_F(ConfirmTest, AnswersFoundMissingAndDuplicate)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(false)).code, 0);
    ASSERT_EQ(client.request(tableMetadataRequest("t")).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(spec)).code, 0);

    AgentReply found = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "1"}}), ""));
    ASSERT_EQ(found.code, 0) << found.text;
    ASSERT_GE(found.payload.size(), 6u);
    EXPECT_EQ(found.payload.substr(0, 6), std::string("NY\0\0\0\0", 6));
    RowImage row = parseImage(found.payload.substr(6));
    EXPECT_EQ(row.values[0], "1");
    EXPECT_EQ(row.values[1], "one");
    EXPECT_EQ(row.values[COLCMP_ROW_HASH_COLUMN].size(), 8u);
    EXPECT_EQ(row.values[2], "h1"); // the hash column's value under its position

    AgentReply missing = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "3"}}), ""));
    ASSERT_EQ(missing.code, 0);
    EXPECT_EQ(missing.payload, std::string("NN\0\0\0\0", 6));

    AgentReply duplicate = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "2"}}), ""));
    ASSERT_EQ(duplicate.code, 0);
    EXPECT_EQ(duplicate.payload.substr(0, 2), "DY");

    // Optype 2 reads the 'T' row; a missing key column and a bad trailer give 1.
    AgentReply target =
        client.request(simpleRequest("rqst-check-row-oos"), trailer(2, image({{0, "3"}}), image({{0, "1"}})));
    EXPECT_EQ(target.payload.substr(0, 2), "NY");
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{1, "x"}}), "")).code, 1);
    std::string cut = trailer(3, image({{0, "1"}}), "");
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), cut.substr(0, cut.size() - 1)).code, 1);
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), be32(100) + "xx").code, 1);
}

// Checks that arrive together, as the confirm step sends them, are read
// ahead and answered in one batch: each answer still belongs to its own
// check, refused ones included, and a check too long for the first read
// arrives whole among them.
TEST_F(ConfirmTest, ABurstOfChecksIsAnsweredInOrder)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(false)).code, 0);
    ASSERT_EQ(client.request(tableMetadataRequest("t")).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(spec)).code, 0);

    // A 'T' row that an optype 3 check carries along unread: its frame is
    // longer than the agent's first read-ahead room.
    const std::string longRow(70000, 'x');
    struct Case {
        std::string trailer;
        int code;
        std::string head; // the answer's first two bytes
    };
    const std::vector<Case> cases = {
        {trailer(3, image({{0, "1"}}), ""), 0, "NY"},      {trailer(3, image({{0, "3"}}), ""), 0, "NN"},
        {trailer(3, image({{0, "2"}}), ""), 0, "DY"},      {trailer(3, image({{1, "x"}}), ""), 1, ""},
        {trailer(3, image({{0, "1"}}), longRow), 0, "NY"}, {trailer(2, image({{0, "3"}}), image({{0, "1"}})), 0, "NY"},
    };
    const int kChecks = 300;
    for (int i = 0; i < kChecks; ++i)
        ASSERT_TRUE(client.queue(simpleRequest("rqst-check-row-oos"), cases[size_t(i) % cases.size()].trailer));
    for (int i = 0; i < kChecks; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[size_t(i) % cases.size()];
        const AgentReply reply = client.receive();
        ASSERT_EQ(reply.code, c.code) << reply.text;
        if (c.code == 0)
            EXPECT_EQ(reply.payload.substr(0, 2), c.head);
        if (c.head == "NY")
            EXPECT_EQ(parseImage(reply.payload.substr(6)).values[1], "one");
    }
    // The agent is still in step for a single request.
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "1"}}), "")).code, 0);
}

// Checks share a read transaction through short pauses of the server, but
// never keep a writer out for long: a writer that starts while checks keep
// coming commits within its busy timeout, and the first check after its
// commit sees the change.
TEST_F(ConfirmTest, AWriterCommitsBetweenChecksAndTheNextCheckSeesIt)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(false)).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(spec)).code, 0);
    const std::string one = trailer(3, image({{0, "1"}}), "");
    ASSERT_EQ(client.request(simpleRequest("rqst-check-row-oos"), one).payload.substr(0, 2), "NY");

    std::atomic<bool> committed{false};
    std::atomic<int> writeCode{-1};
    std::thread writer([&] {
        sqlite3* w = nullptr;
        sqlite3_open(db.c_str(), &w);
        sqlite3_busy_timeout(w, 5000);
        writeCode = sqlite3_exec(w, "DELETE FROM t WHERE k = 1; INSERT INTO t VALUES (3, 'three', 'h3');", nullptr,
                                 nullptr, nullptr);
        sqlite3_close(w);
        committed = true;
    });
    // Checks back to back, far closer than the agent's pause.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!committed && std::chrono::steady_clock::now() < until) {
        const AgentReply r = client.request(simpleRequest("rqst-check-row-oos"), one);
        EXPECT_EQ(r.code, 0);
        if (r.code != 0)
            break;
    }
    writer.join();
    ASSERT_EQ(writeCode, SQLITE_OK);
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), one).payload, std::string("NN\0\0\0\0", 6));
    const AgentReply three = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "3"}}), ""));
    ASSERT_EQ(three.payload.substr(0, 2), "NY");
    EXPECT_EQ(parseImage(three.payload.substr(6)).values[1], "three");
}

// A batch of checks ends before the agent waits for the server without a
// bound: once the agent has been idle longer than a batch may last, a writer
// that will not wait at all commits.
TEST_F(ConfirmTest, AnIdleAgentHoldsNoLock)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(false)).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(spec)).code, 0);
    const std::string one = trailer(3, image({{0, "1"}}), "");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client.request(simpleRequest("rqst-check-row-oos"), one).payload.substr(0, 2), "NY");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3* w = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &w), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(w, "DELETE FROM t WHERE k = 1", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(w);
    sqlite3_close(w);
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), one).payload, std::string("NN\0\0\0\0", 6));
}

TEST_F(ConfirmTest, TheFoundImageEqualsTheRowHashImage)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    std::vector<RowImage> rows = readAllRows(client);
    ASSERT_EQ(client.request(initLookupRequest(spec)).code, 0);
    AgentReply found = client.request(simpleRequest("rqst-check-row-oos"), trailer(1, image({{0, "1"}}), ""));
    ASSERT_EQ(found.code, 0);
    RowImage row = parseImage(found.payload.substr(6));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(row.values[COLCMP_ROW_HASH_COLUMN], rows[0].values[COLCMP_ROW_HASH_COLUMN]);
}

// With trailing blanks trimmed: a key finds the stored values that trim to
// it, and a NULL key the NULLs a unique index may hold more than once.
TEST_F(ConfirmTest, TrimmedStringKeysMatchStoredBlanks)
{
    sqliteExec(db, "CREATE TABLE s (k TEXT UNIQUE, v TEXT);"
                   "INSERT INTO s VALUES ('abc  ', 'x'), ('abd', 'y'), ('ab ', 'z'), ('ab', 'w'), (NULL, 'n');");
    QuerySpec s;
    s.table = "s";
    s.keys = {{"k", "string"}};
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(true)).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(s)).code, 0);
    struct {
        const char* key; // nullptr: NULL
        const char* answer;
    } cases[] = {{"abc", "NY"}, {"ab", "DY"}, {"abe", "NN"}, {nullptr, "NY"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "NULL");
        AgentReply r = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, c.key}}), ""));
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.payload.substr(0, 2), c.answer);
        if (c.key && std::string(c.answer) != "NN")
            EXPECT_EQ(parseImage(r.payload.substr(6)).values[0], c.key);
    }
}

TEST_F(ConfirmTest, ANullKeyHeldTwiceIsADuplicate)
{
    sqliteExec(db,
               "CREATE TABLE s (k TEXT UNIQUE, v TEXT); INSERT INTO s VALUES (NULL, 'n'), ('a', 'x'), (NULL, 'm');");
    QuerySpec s;
    s.table = "s";
    s.keys = {{"k", "string"}};
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(true)).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(s)).code, 0);
    AgentReply r = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, nullptr}}), ""));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.payload.substr(0, 2), "DY");
}

TEST_F(ConfirmTest, CheckBeforeInitLookupAnswers1)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "1"}}), "")).code, 1);
}

} // namespace

namespace {

// The stand-in a value too long for a row image travels as.
std::string standIn(const std::string& value)
{
    char text[80];
    snprintf(text, sizeof text, "<xxh3 %016llx, %zu bytes>",
             static_cast<unsigned long long>(rowHash(value.data(), value.size())), value.size());
    return text;
}

} // namespace

// Values past what a row image holds: a key at the 32767-byte limit travels
// whole and finds its row; a compare value and a hash column's value travel
// as their stand-in (one byte more than the limit already), which differs
// when the value does; the row hash covers the whole value; a longer key is
// refused naming its column.
TEST(LongValues, TravelAsStandInsAndKeysUpToTheLimitWhole)
{
    TempDir dir;
    const std::string db = dir.file("long.db");
    const std::string key(32767, 'k');
    const std::string compare(100000, 'c');
    const std::string changed = compare.substr(0, compare.size() - 1) + "x";
    const std::string limit(32768, 'h');
    sqliteExec(db, "CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT, h BLOB);"
                   "INSERT INTO t VALUES ('" +
                       key + "', '" + compare +
                       "', zeroblob(1048576)),"
                       "('a', '" +
                       changed + "', '" + limit +
                       "'), ('b', 'short', zeroblob(32767));"
                       "CREATE TABLE u (k TEXT PRIMARY KEY); INSERT INTO u VALUES ('" +
                       std::string(32768, 'u') + "');");
    QuerySpec spec;
    spec.table = "t";
    spec.keys = {{"k", "string"}};
    spec.compares = {{"v", "string"}};
    spec.hashes = {{"h", "blob"}};
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    std::vector<RowImage> rows = readAllRows(client);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].values[0], "a");
    EXPECT_EQ(rows[0].values[1], standIn(changed));
    EXPECT_EQ(rows[1].values[1], "short");
    EXPECT_EQ(rows[2].values[0], key);
    EXPECT_EQ(rows[2].values[1], standIn(compare));
    EXPECT_NE(rows[0].values[1], rows[2].values[1]);

    ASSERT_EQ(client.request(initLookupRequest(spec)).code, 0);
    const std::string keyImage = be16(1) + be16(0) + be16(32767) + key;
    AgentReply found = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, keyImage, ""));
    ASSERT_EQ(found.code, 0) << found.text;
    EXPECT_EQ(found.payload.substr(0, 2), "NY");
    RowImage row = parseImage(found.payload.substr(6));
    EXPECT_EQ(row.values[0], key);
    EXPECT_EQ(row.values[1], standIn(compare));
    EXPECT_EQ(row.values[2], standIn(std::string(1048576, '\0')));
    EXPECT_EQ(row.values[COLCMP_ROW_HASH_COLUMN], rows[2].values[COLCMP_ROW_HASH_COLUMN]);
    // Up to the limit a hash value travels whole, one byte past it as its stand-in.
    AgentReply b = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "b"}}), ""));
    EXPECT_EQ(parseImage(b.payload.substr(6)).values[2], std::string(32767, '\0'));
    AgentReply a = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "a"}}), ""));
    EXPECT_EQ(parseImage(a.payload.substr(6)).values[2], standIn(limit));

    QuerySpec tooLong;
    tooLong.table = "u";
    tooLong.keys = {{"k", "string"}};
    ASSERT_EQ(client.request(rhQueryRequest(tooLong)).code, 0);
    AgentReply refused = client.request(simpleRequest("rqst-get-next-block"));
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.text.find("column k: value is longer than 32767 bytes"), std::string::npos) << refused.text;
}
