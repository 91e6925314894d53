// The confirm step: the lookup of one row by the key values of a row image.
#include <gtest/gtest.h>

#include "KorvagentFixture.h"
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

TEST_F(ConfirmTest, TrimmedStringKeysMatchStoredBlanks)
{
    sqliteExec(db, "CREATE TABLE s (k TEXT PRIMARY KEY, v TEXT); INSERT INTO s VALUES ('abc  ', 'x'), ('abd', 'y');");
    QuerySpec s;
    s.table = "s";
    s.keys = {{"k", "string"}};
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    ASSERT_EQ(client.request(sessionRequest(true)).code, 0);
    ASSERT_EQ(client.request(initLookupRequest(s)).code, 0);
    AgentReply r = client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "abc"}}), ""));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.payload.substr(0, 2), "NY");
    EXPECT_EQ(parseImage(r.payload.substr(6)).values[0], "abc");
}

TEST_F(ConfirmTest, CheckBeforeInitLookupAnswers1)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    EXPECT_EQ(client.request(simpleRequest("rqst-check-row-oos"), trailer(3, image({{0, "1"}}), "")).code, 1);
}

} // namespace
