// Delta processing in korvagent: the table's one partition, the digest of its
// rows as change id, and a query that skips the rows of an unchanged table
// and streams a changed one, in rollback and WAL journal modes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "KorvagentFixture.h"

namespace {

// The value of an attribute in a reply's text; "(none)" when absent.
std::string attrIn(const std::string& text, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "(none)";
    const size_t from = at + key.size();
    return text.substr(from, text.find('"', from) - from);
}

struct QueryOutcome {
    int startCode = -1;
    size_t rows = 0;
    AgentReply stats; // after the last block
    AgentReply delta; // "rqst-delta-info" after the last block
};

class DeltaTest : public ::testing::Test {
protected:
    void SetUp() override { manager = std::make_unique<ManagerProcess>(db, dir.path()); }

    QueryOutcome query(const QuerySpec& spec)
    {
        QueryOutcome out;
        AgentClient client(manager->port());
        if (!client.connected())
            return out;
        EXPECT_EQ(client.request(sessionRequest(false)).code, 0);
        EXPECT_EQ(client.request("<IPC type=\"rqst-logon\"><host type=\"source\"/></IPC>").code, 0);
        out.startCode = client.request(rhQueryRequest(spec)).code;
        if (out.startCode != 0)
            return out;
        out.rows = readAllRows(client).size();
        out.stats = client.request(simpleRequest("rqst-stats"));
        out.delta = client.request(simpleRequest("rqst-delta-info"));
        client.request(simpleRequest("rqst-meta-hangup"));
        return out;
    }

    QuerySpec spec(const std::string& base = std::string(), const std::string& host = "source")
    {
        QuerySpec s;
        s.table = "t";
        s.keys = {{"k", "number"}};
        s.hashes = {{"v", "string"}};
        s.host = host;
        s.collectDelta = true;
        s.baseChangeId = base;
        return s;
    }

    TempDir dir;
    std::string db = dir.file("a.db");
    std::unique_ptr<ManagerProcess> manager;
};

const char kRows[] = "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT, other TEXT);"
                     "INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                     "SELECT i, 'value ' || i, 'x' FROM n;";

TEST_F(DeltaTest, TheTableIsOnePartitionWhenPartitionsAreAsked)
{
    sqliteExec(db, kRows);
    AgentClient client(manager->port());
    ASSERT_TRUE(client.connected());
    std::string asked = tableMetadataRequest("t");
    const size_t at = asked.find("retrieve-partitions=\"false\"");
    ASSERT_NE(at, std::string::npos) << asked;
    AgentReply without = client.request(asked);
    EXPECT_EQ(attrIn(without.text, "delta-processing-ok"), "true");
    EXPECT_EQ(without.text.find("<partitions"), std::string::npos) << without.text;
    AgentReply with = client.request(asked.replace(at, 27, "retrieve-partitions=\"true\""));
    EXPECT_NE(with.text.find("</unique-indexes><partitions><partition-info partition-id=\"1\" name=\"t\" "
                             "physical-name=\"main.t\"/></partitions>"),
              std::string::npos)
        << with.text;
}

TEST_F(DeltaTest, AnUnchangedTableIsSkippedAndAChangedOneStreamed)
{
    sqliteExec(db, kRows);
    const QueryOutcome first = query(spec());
    ASSERT_EQ(first.startCode, 0);
    EXPECT_EQ(first.rows, 20000u);
    const std::string changeId = attrIn(first.delta.text, "change-id");
    EXPECT_EQ(changeId.compare(0, 9, "v1-20000-"), 0) << first.delta.text;
    EXPECT_EQ(attrIn(first.delta.text, "partition-id"), "1");
    EXPECT_EQ(attrIn(first.delta.text, "rows-processed"), "20000");
    EXPECT_EQ(attrIn(first.delta.text, "rows-skipped"), "0");
    EXPECT_EQ(attrIn(first.stats.text, "rows-skipped"), "0");

    // The same rows again: nothing is sent, the rows and blocks are skipped.
    for (const char* host : {"source", "target"}) {
        const QueryOutcome again = query(spec(changeId, host));
        ASSERT_EQ(again.startCode, 0) << host;
        EXPECT_EQ(again.rows, 0u) << host;
        EXPECT_EQ(attrIn(again.delta.text, "change-id"), changeId) << host;
        EXPECT_EQ(attrIn(again.delta.text, "rows-processed"), "0") << host;
        EXPECT_EQ(attrIn(again.delta.text, "rows-skipped"), "20000") << host;
        EXPECT_GE(std::stoi(attrIn(again.delta.text, "blocks-skipped")), 1) << host;
        EXPECT_EQ(attrIn(again.stats.text, "rows-skipped"), "20000") << host;
    }

    // A column the query does not read is no change; what it reads is.
    sqliteExec(db, "UPDATE t SET other = 'y' WHERE k = 7;");
    EXPECT_EQ(query(spec(changeId)).rows, 0u);
    struct Change {
        const char* what;
        const char* sql;
        size_t rows;
    } changes[] = {{"an update", "UPDATE t SET v = 'new' WHERE k = 12345;", 20000},
                   {"a delete", "DELETE FROM t WHERE k = 3;", 19999},
                   {"an insert", "INSERT INTO t VALUES (30000, 'late', 'x');", 20000}};
    std::string base = changeId;
    for (const Change& c : changes) {
        sqliteExec(db, c.sql);
        const QueryOutcome changed = query(spec(base));
        EXPECT_EQ(changed.rows, c.rows) << c.what;
        EXPECT_EQ(attrIn(changed.delta.text, "rows-skipped"), "0") << c.what;
        EXPECT_NE(attrIn(changed.delta.text, "change-id"), base) << c.what;
        base = attrIn(changed.delta.text, "change-id");
    }

    // Another column list reads other values: never skipped on the old id.
    QuerySpec wider = spec(base);
    wider.hashes.push_back({"other", "string"});
    EXPECT_EQ(query(wider).rows, 20000u);
    // The other side's recorded change id is not this side's.
    QuerySpec otherSide = spec(base);
    otherSide.baseChangeId = "v1-0-00000000000000000000000000000000";
    EXPECT_EQ(query(otherSide).rows, 20000u);
}

TEST_F(DeltaTest, AChangeStillInTheWriteAheadLogIsSeen)
{
    sqliteExec(db, std::string("PRAGMA journal_mode=WAL;") + kRows);
    const std::string changeId = attrIn(query(spec()).delta.text, "change-id");
    EXPECT_EQ(query(spec(changeId)).rows, 0u);
    // An open connection keeps the change in the log: the database file
    // itself stays as it was.
    struct stat before, after;
    ASSERT_EQ(stat(db.c_str(), &before), 0);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; UPDATE t SET v = 'w' WHERE k = 2;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const QueryOutcome changed = query(spec(changeId));
    EXPECT_EQ(changed.rows, 20000u);
    EXPECT_NE(attrIn(changed.delta.text, "change-id"), changeId);
    ASSERT_EQ(stat(db.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    sqlite3_close(writer);
}

TEST_F(DeltaTest, DeltaInformationNeedsAQueryThatCollectsItToHaveEnded)
{
    sqliteExec(db, kRows);
    AgentClient client(manager->port());
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.request(simpleRequest("rqst-delta-info")).code, 1);
    QuerySpec plain = spec();
    plain.collectDelta = false;
    ASSERT_EQ(client.request(rhQueryRequest(plain)).code, 0);
    readAllRows(client);
    EXPECT_EQ(client.request(simpleRequest("rqst-delta-info")).code, 1);
    ASSERT_EQ(client.request(rhQueryRequest(spec())).code, 0);
    EXPECT_EQ(client.request(simpleRequest("rqst-delta-info")).code, 1) << "before the last block";
    readAllRows(client);
    EXPECT_EQ(client.request(simpleRequest("rqst-delta-info")).code, 0);
}

} // namespace
