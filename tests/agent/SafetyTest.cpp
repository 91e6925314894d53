// Read-only statements, quoted names, masked passwords and hostile frames;
// descriptions of tables.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "KorvagentFixture.h"

namespace {

// Each test gets its own temporary directory, which holds the database file. The manager is
// started on that same directory, and the tests later read agent logs and pids from it.
class SafetyTest : public ::testing::Test {
protected:
    TempDir dir;
    // Members initialize in declaration order, so dir is already constructed when file() is
    // called; swapping the two declarations would call it on an unconstructed TempDir.
    std::string db = dir.file("a.db");
};

TEST_F(SafetyTest, PredicatesRunReadOnlyInTheOneStatement)
{
    // The value 'a;b' puts a semicolon inside a string literal, so a predicate that matches it
    // shows that a quoted semicolon is not read as the end of a statement.
    sqliteExec(db, "CREATE TABLE t (x INTEGER, name TEXT); INSERT INTO t VALUES (1, 'a;b'), (2, 'c');");
    ManagerProcess manager(db, dir.path());
    // Each case gives a predicate, the reply code the query request should get, and the number of
    // rows to read when that code is 0. The two predicates that append a DELETE expect 1.
    struct Case {
        const char* predicate;
        int code;
        size_t rows;
    } cases[] = {
        {"x = 1; DELETE FROM t", 1, 0},
        {"x = 1) ; DELETE FROM t; SELECT (1", 1, 0},
        {"name = 'a;b'", 0, 1},
        {"x = 2 -- a comment", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicate);
        // Each case uses a fresh client, and the hangup at the end of the loop ends that session,
        // so a refused query leaves nothing behind for the next case.
        AgentClient client(manager.port());
        QuerySpec spec;
        spec.table = "t";
        spec.keys = {{"x", "number"}};
        spec.predicate = c.predicate;
        AgentReply started = client.request(rhQueryRequest(spec));
        EXPECT_EQ(started.code, c.code) << started.text;
        // Rows are read only for started queries. For 'x = 2 -- a comment', the trailing comment
        // must not hide anything, and exactly the row with x = 2 comes back.
        if (started.code == 0) {
            EXPECT_EQ(readAllRows(client).size(), c.rows);
        }
        client.request(simpleRequest("rqst-meta-hangup"));
    }
    // This count is the real check. Had either DELETE run, the table would no longer hold both
    // rows, whatever reply codes were seen above.
    EXPECT_EQ(sqliteScalar(db, "SELECT count(*) FROM t"), "2");
}

TEST_F(SafetyTest, KeywordAndQuotedNamesAreReadable)
{
    // The table name and a column name are SQL keywords, and the other column name contains a
    // doubled quote. The query works only if these names are quoted correctly when the statement
    // is built.
    sqliteExec(db,
               "CREATE TABLE \"select\" (\"from\" INTEGER, \"a\"\"b\" TEXT); INSERT INTO \"select\" VALUES (1, 'q');");
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    QuerySpec spec;
    spec.table = "select";
    spec.keys = {{"from", "number"}};
    // The name is given in its plain form, a"b. The compare column follows the key in the row
    // image, which is why the check below reads values[1].
    spec.compares = {{"a\"b", "string"}};
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    std::vector<RowImage> rows = readAllRows(client);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[1], "q");
}

TEST_F(SafetyTest, LogonPasswordReachesNoLogAlsoWithTrace)
{
    sqliteExec(db, "CREATE TABLE t (k INTEGER);");
    ManagerProcess manager(db, dir.path());
    // The start parameters include trace. The log check below relies on that, since it expects the
    // request name to show up in the log.
    AgentClient client(manager.port(), "korvessafile s1 trace ");
    AgentReply logon =
        client.request("<IPC type=\"rqst-logon\"><host type=\"source\" location=\"h\" static-port=\"0\" mgr-port=\"1\">"
                       "<database-info user-id=\"u\" password=\"Sekr3t-pw\" catalog=\"\" schema=\"\"/></host></IPC>");
    EXPECT_EQ(logon.code, 0);
    // Besides succeeding, the logon reply must carry the SortNull info item with the value low
    // when no switch sets it.
    EXPECT_NE(logon.text.find("<info-item name=\"SortNull\" value=\"low\"/>"), std::string::npos) << logon.text;
    client.request(simpleRequest("rqst-meta-hangup"));
    client.close();
    // The logs are read only once the single logged agent's process is confirmed gone.
    std::vector<pid_t> pids = loggedAgentPids(dir.path());
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(processGone(pids[0]));
    std::string log = allLogText(dir.path());
    EXPECT_NE(log.find("rqst-logon"), std::string::npos) << "trace is on";
    // The traced request name is in the log but the password value is not, so the password is kept
    // out while the rest of the logon is logged.
    EXPECT_EQ(log.find("Sekr3t-pw"), std::string::npos);
}

TEST_F(SafetyTest, SortNullSwitchSetsTheLogonItem)
{
    sqliteExec(db, "CREATE TABLE t (k INTEGER);");
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"high", "value=\"high\""}, {"none", "<agent-info/>"}};
    for (const Case& c : cases) {
        // The switch is a manager start option, so each case needs a new manager. With "none" the
        // item is left out and the agent-info element is empty.
        ManagerProcess manager(db, dir.path(), {"--test-sortnull", c.value});
        AgentClient client(manager.port());
        // A bare logon without host or database-info is enough to get the agent-info section back.
        AgentReply logon = client.request("<IPC type=\"rqst-logon\"/>");
        EXPECT_NE(logon.text.find(c.expected), std::string::npos) << logon.text;
    }
}

TEST_F(SafetyTest, BadFramesCloseTheConnectionAndEndTheAgent)
{
    sqliteExec(db, "CREATE TABLE t (k INTEGER);");
    ManagerProcess manager(db, dir.path());
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"3-byte frame", std::string("\0\0\0\3abc", 7)},
        {"2^31 bytes announced", std::string("\x80\0\0\0", 4)},
        {"inner length that does not fit", std::string("\0\0\0\x07\x44\0\0\0\x09zz", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case asks the manager directly for a new agent with the raw parameter and takes the
        // listening port from the OK reply. The malformed bytes then go straight to that port.
        std::string reply = managerRequest(manager.port(), "KORVESSA\tSTART\tKORVAGT\tPARAMS\tkorvessafile raw\t");
        unsigned port = 0;
        ASSERT_EQ(sscanf(reply.c_str(), "OK\tport %u\t", &port), 1) << reply;
        // The agent must drop the connection without sending any reply to the malformed frame.
        EXPECT_TRUE(closesWithoutReply(uint16_t(port), c.bytes));
    }
    std::vector<pid_t> pids = loggedAgentPids(dir.path());
    // Three cases started three agents, so exactly three pids must be logged and every one of them
    // must have exited.
    ASSERT_EQ(pids.size(), 3u);
    for (pid_t pid : pids)
        EXPECT_TRUE(processGone(pid));
}

// A file truncated under the agent's memory mapping ends the agent by
// SIGBUS: the connection drops and the agent's log says why.
TEST_F(SafetyTest, AFileTruncatedUnderTheMappingEndsTheAgentWithATrace)
{
    // 300000 rows, each with a 60-character text column, make the file far larger than the 8192
    // bytes it is later cut to.
    sqliteExec(db, "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
                   "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 300000)"
                   "INSERT INTO t SELECT i, printf('%060d', i) FROM c;");
    ManagerProcess manager(db, dir.path(), {"--mmap-bytes", "1099511627776", "--block-bytes", "4096"});
    AgentClient client(manager.port());
    QuerySpec spec;
    spec.table = "t";
    spec.keys = {{"k", "number"}};
    spec.compares = {{"v", "string"}};
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    // One block is fetched before truncating, so the query is already reading from the mapped file
    // when the file shrinks.
    ASSERT_EQ(client.request(simpleRequest("rqst-get-next-block")).code, 0);
    // The reader holds a few MB of rows ahead; the rest of the file is gone.
    ASSERT_EQ(truncate(db.c_str(), 8192), 0);
    int code = 0;
    // The loop stops at the first nonzero code, with at most 100000 requests. Early requests can
    // still succeed from rows held ahead, before any read reaches the lost pages.
    for (int i = 0; i < 100000 && code == 0; ++i)
        code = client.request(simpleRequest("rqst-get-next-block")).code;
    EXPECT_EQ(code, -1); // no reply: the agent is gone
    const std::vector<pid_t> pids = loggedAgentPids(dir.path());
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(processGone(pids[0]));
    // The log text must name SIGBUS and the failed mapped read, not just show that the connection
    // dropped.
    EXPECT_NE(allLogText(dir.path()).find("SIGBUS: a read through the memory mapping of the database file failed"),
              std::string::npos);
}

TEST_F(SafetyTest, TestSwitchEndsTheAgentAfterNBlocks)
{
    // Wrapping the 2000 inserts in one transaction stops each INSERT from committing on its own.
    std::string sql = "CREATE TABLE t (k INTEGER); BEGIN;";
    for (int i = 0; i < 2000; ++i)
        sql += "INSERT INTO t VALUES (" + std::to_string(i) + ");";
    sqliteExec(db, sql + "COMMIT;");
    ManagerProcess manager(db, dir.path(), {"--test-end-after-blocks", "2", "--block-bytes", "4096"});
    AgentClient client(manager.port());
    QuerySpec spec;
    spec.table = "t";
    spec.keys = {{"k", "number"}};
    ASSERT_EQ(client.request(rhQueryRequest(spec)).code, 0);
    EXPECT_EQ(client.request(simpleRequest("rqst-get-next-block")).code, 0);
    EXPECT_EQ(client.request(simpleRequest("rqst-get-next-block")).code, 0);
    // The switch ends the agent after two blocks, so the third request gets no reply and reports
    // -1.
    EXPECT_EQ(client.request(simpleRequest("rqst-get-next-block")).code, -1); // no reply
}

TEST_F(SafetyTest, DescriptionsAndLists)
{
    // The table covers a declared precision and scale, a UNIQUE column, a BLOB and an integer
    // primary key. The view checks that table lists mark views.
    sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, code CHAR(4) UNIQUE, amount DECIMAL(9,2), doc BLOB);"
                   "CREATE VIEW v AS SELECT id FROM t;");
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());
    // A table that does not exist is answered with code 102 instead of 0.
    EXPECT_EQ(client.request(describeRequest("missing")).code, 102);
    AgentReply described = client.request(describeRequest("t"));
    ASSERT_EQ(described.code, 0);
    // DECIMAL(9,2) is described as NUMBER, with precision 9 and scale 2 carried over from the
    // declaration.
    EXPECT_NE(described.text.find("<col name=\"amount\" type=\"NUMBER\" typenum=\"2\" precision=\"9\" scale=\"2\" "
                                  "format=\"number\" comp-fmt=\"number\"/>"),
              std::string::npos)
        << described.text;
    EXPECT_NE(described.text.find("is-lob=\"y\""), std::string::npos);
    // The integer primary key appears as a pk index named PRIMARY, with altkey n, over the column
    // id.
    EXPECT_NE(
        described.text.find("<index type=\"pk\" name=\"PRIMARY\" altkey=\"n\"><index-col-name>id</index-col-name>"),
        std::string::npos);
    // The UNIQUE constraint on code must show up as a uk index.
    EXPECT_NE(described.text.find("type=\"uk\""), std::string::npos);
    AgentReply tables = client.request("<IPC type=\"rqst-meta-list-tables\" catalog-arg=\"\" schema-arg=\"\"/>");
    EXPECT_NE(tables.text.find("<tables><t>t</t><t type=\"VIEW\">v</t></tables>"), std::string::npos) << tables.text;
    // The table metadata reports CHAR(4) with typenum 12, and the second request argument is
    // echoed back as the host attribute.
    AgentReply metadata = client.request(tableMetadataRequest("t", "target"));
    EXPECT_NE(metadata.text.find("<col name=\"code\" idx=\"1\" typenum=\"12\" type=\"CHAR\" is-lob=\"n\" "
                                 "comp-type=\"byte\"/>"),
              std::string::npos)
        << metadata.text;
    EXPECT_NE(metadata.text.find("host=\"target\""), std::string::npos);
}

} // namespace
