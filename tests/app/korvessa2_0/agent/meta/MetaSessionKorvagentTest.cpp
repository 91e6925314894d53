// Metadata sessions against the stand-in agent manager korvagent on loopback:
// listings read in pages, failed requests, hang-up at deletion, idle expiry.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "PooledHouseKeeper.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

// Runs metadata sessions against a real agent manager process, started per test over a temporary
// SQLite database, and drives the whole path: a new connection, startAgent, logon, list requests
// and paging with getNext. A process-wide environment creates the agent sync table before any test
// and destroys it after all of them. Each test switches on trace flags so the session and the
// agents write log lines, which the tests then search. The factory tests destroy and rebuild the
// MetaSessionFactory singleton so each one gets its own housekeeper and limits; kNone, all bits
// set, is what a list call returns when it gives no list.
const uint64_t kNone = ~uint64_t{0};

// The sync table singleton has to exist before any session starts an agent, so it is created once
// for the whole run and destroyed after the last test.
class MetaSessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(7); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
// Registering during static initialisation lets gtest own and run the environment; the pointer is
// kept only so that the call is made.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new MetaSessionEnvironment);

// Sets a live config value with the text "server.trace_flags <flags>"; the setting is
// process-wide, so every test that turns flags on also turns them back to "0".
void setTraceFlags(const char* flags)
{
    ServerConfig::instance("", "")->setValue((std::string("server.trace_flags ") + flags).c_str());
}

// Points a manager at the loopback manager process on the given port, with database kind "sarvex".
QVMgr managerAt(uint16_t port)
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    return QVMgr(connection);
}

// Gives the names of a page in order, so a page can be compared whole with an expected vector.
std::vector<std::string> names(const std::vector<MetaResultObject>& items)
{
    std::vector<std::string> out;
    for (const MetaResultObject& item : items)
        out.push_back(item.getName());
    return out;
}

// Formats a handle the way the log lines do: "0x" followed by 16 lowercase hex digits, so 255
// gives "0x00000000000000ff". The 32-byte buffer holds those 18 characters and the terminator.
std::string handleText(uint64_t handle)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, handle);
    return text;
}

class MetaSessionKorvagent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // t1 gets three columns plus a primary key and a UNIQUE column, which the column and index
        // checks rely on; five tables make pages of two come out as 2, 2, 1.
        sqliteExec(db, "CREATE TABLE t1 (id INTEGER PRIMARY KEY, code CHAR(4) UNIQUE, amount DECIMAL(9,2));"
                       "CREATE TABLE t2 (id INTEGER);"
                       "CREATE TABLE t3 (id INTEGER);"
                       "CREATE TABLE t4 (id INTEGER);"
                       "CREATE TABLE t5 (id INTEGER);");
        setTraceFlags("0x84"); // session lines; agents log their requests
    }
    void TearDown() override { setTraceFlags("0"); }

    // A started, logged-on "meta" agent in the session.
    uint64_t connected(MetaSession& session, const ManagerProcess& manager)
    {
        // Uses EXPECT rather than ASSERT, so a failed start or logon reports the agent's message
        // and the handle is still returned for the rest of the test.
        const uint64_t connection = session.newConnection(managerAt(manager.port()));
        EXPECT_TRUE(session.startAgent(connection)) << session.getLastErrorMessage(connection);
        EXPECT_TRUE(session.logon(connection, "user", "secret", true)) << session.getLastErrorMessage(connection);
        return connection;
    }

    TempDir dir;
    std::string db = dir.file("a.db");
};

TEST_F(MetaSessionKorvagent, ListsAreReadInPages)
{
    ManagerProcess manager(db, dir.path());
    MetaSession session;
    const uint64_t connection = connected(session, manager);
    EXPECT_EQ(session.getMgrName(connection), "127.0.0.1");
    EXPECT_EQ(session.getMgrPort(connection), manager.port());

    const uint64_t catalogs = session.listCatalogs(connection);
    ASSERT_NE(catalogs, kNone);
    EXPECT_TRUE(session.getNext(catalogs, 10).empty()); // SQLite has no catalogs
    const uint64_t schemas = session.listSchemas(connection, "");
    ASSERT_NE(schemas, kNone);
    EXPECT_EQ(names(session.getNext(schemas, 10)), std::vector<std::string>{"main"});

    const uint64_t tables = session.listTables(connection, "", "main");
    ASSERT_NE(tables, kNone);
    // The list keeps its place between calls: five tables in pages of two give 2, then 2, then 1,
    // then an empty page once it is used up.
    EXPECT_EQ(names(session.getNext(tables, 2)), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(names(session.getNext(tables, 2)), (std::vector<std::string>{"t3", "t4"}));
    EXPECT_EQ(names(session.getNext(tables, 2)), std::vector<std::string>{"t5"});
    EXPECT_TRUE(session.getNext(tables, 2).empty());

    // Columns and unique indexes come whole, whatever the count.
    const uint64_t columns = session.listColumns(connection, "", "main", "t1", nullptr);
    ASSERT_NE(columns, kNone);
    EXPECT_EQ(names(session.getNext(columns, 1)), (std::vector<std::string>{"id", "code", "amount"}));
    const uint64_t indexes = session.listUniqueIndices(connection, "", "main", "t1", nullptr);
    ASSERT_NE(indexes, kNone);
    EXPECT_EQ(session.getNext(indexes, 1).size(), 2u);

    // Every list has a handle of its own until it is removed.
    for (uint64_t list : {catalogs, schemas, tables, columns, indexes})
        EXPECT_TRUE(session.isList(list));
    // Removing one list frees only that handle; the other lists stay readable.
    session.removeList(tables);
    EXPECT_FALSE(session.isList(tables));
    EXPECT_TRUE(session.isList(columns));
    // None of the successful requests above leaves an error on the connection.
    EXPECT_EQ(session.getLastError(connection), RHSErrorNone);
}

TEST_F(MetaSessionKorvagent, FailedRequestsGiveNoListAndLeaveTheAgentsError)
{
    ManagerProcess manager(db, dir.path());
    MetaSession session;
    const uint64_t connection = connected(session, manager);
    // The table does not exist on the agent, so no list is made, and the agent's code and message
    // are kept as the connection's remote error.
    EXPECT_EQ(session.listColumns(connection, "", "main", "missing", nullptr), kNone);
    EXPECT_EQ(session.getLastError(connection), RHSErrorRemote);
    EXPECT_EQ(session.getLastRemoteError(connection), 102);
    EXPECT_STREQ(session.getLastRemoteErrorMessage(connection), "Table missing does not exist");
    // clearErrors resets both the session's own error and the remote message.
    session.clearErrors(connection);
    EXPECT_EQ(session.getLastError(connection), RHSErrorNone);
    EXPECT_STREQ(session.getLastRemoteErrorMessage(connection), "");

    // An agent never started: the request cannot be sent, and no slot is
    // taken: the session's 100 list slots are all still free.
    const uint64_t idle = session.newConnection(managerAt(manager.port()));
    EXPECT_EQ(session.listTables(idle, "", "main"), kNone);
    EXPECT_EQ(session.getLastError(idle), RHSErrorIpcWrite);
    const uint64_t first = session.listSchemas(connection, "");
    ASSERT_NE(first, kNone);
    // The first list plus 99 more fill all 100 slots; the 101st throws rather than returning
    // kNone.
    for (int i = 1; i < 100; ++i)
        ASSERT_NE(session.listSchemas(connection, ""), kNone) << i;
    EXPECT_THROW(session.listSchemas(connection, ""), HandleMgrNoMoreHandles);
    // Freeing one slot is enough for the next list to fit.
    session.removeList(first);
    EXPECT_NE(session.listSchemas(connection, ""), kNone);
}

TEST_F(MetaSessionKorvagent, DeletingTheSessionHangsUpItsAgents)
{
    ManagerProcess manager(db, dir.path());
    // Destroying first means instance() builds a new factory with these arguments instead of
    // handing back one left over from an earlier test.
    MetaSessionFactory::destroyInstance();
    MetaSessionFactory* factory = MetaSessionFactory::instance(HouseKeeper(240), 100, 30, 900);
    const uint64_t handle = factory->newMetaSession();
    {
        // The kept session copy ends at the closing brace, yet the agent stays up: the log checks
        // below find no hangup until the session is deleted.
        MetaSession session = factory->keepMetaSession(handle);
        connected(session, manager);
    }
    // Exactly one agent process was started, and its pid is read from the logs in the temp
    // directory.
    const std::vector<pid_t> agents = loggedAgentPids(dir.path());
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_EQ(allLogText(dir.path()).find("rqst-meta-hangup"), std::string::npos);
    // Deleting the session through the factory sends the hangup request and ends the agent
    // process.
    factory->deleteMetaSession(handle);
    EXPECT_TRUE(processGone(agents[0]));
    EXPECT_NE(allLogText(dir.path()).find("rqst-meta-hangup"), std::string::npos);
    // Once deleted, the handle is unknown to the factory.
    EXPECT_THROW(factory->keepMetaSession(handle), HandleMgrJanitorBadHandle);
    MetaSessionFactory::destroyInstance();
}

TEST(MetaSessionFactory, IdleSessionsExpireAndKeptOnesStay)
{
    LogCapture log;
    setTraceFlags("0x4");
    MetaSessionFactory::destroyInstance();
    HouseKeeper houseKeeper(1);
    PooledHouseKeeper pooled(houseKeeper);
    MetaSessionFactory* factory = MetaSessionFactory::instance(houseKeeper, 10, 1, 2);
    const uint64_t idle = factory->newMetaSession();
    const uint64_t kept = factory->newMetaSession();
    // Only this session is unkept; the other one stays kept and must survive expiry.
    factory->unKeepMetaSession(idle);
    EXPECT_TRUE(log.contains("MetaSessionFactory::unKeepMetaSession(" + handleText(idle) + ")"));
    houseKeeper.start();
    pooled.launch();
    houseKeeper.go();

    RunLog wait;
    // Polls until the housekeeper logs the deletion of the idle handle; the ASSERT ends the test
    // if that line never appears.
    ASSERT_TRUE(wait.waitFor([&] { return log.contains("deleting handle, handle=(" + handleText(idle) + ")"); }));
    EXPECT_THROW(factory->keepMetaSession(idle), HandleMgrJanitorBadHandle);
    EXPECT_NO_THROW(factory->keepMetaSession(kept));
    // The kept session was never deleted, so no deletion line names its handle.
    EXPECT_FALSE(log.contains("deleting handle, handle=(" + handleText(kept) + ")"));
    houseKeeper.stop();
    MetaSessionFactory::destroyInstance();
    setTraceFlags("0");
}

} // namespace
