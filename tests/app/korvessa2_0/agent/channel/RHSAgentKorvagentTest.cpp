// The agent connection against the stand-in agent manager korvagent on
// loopback: a whole row-hash conversation, the catalogue fetched once per
// manager, and format fixing with the catalogues of two managers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KorvagentFixture.h"
#include "LogCapture.h"
#include "app/korvessa2_0/agent/channel/AgentDatatypesSource.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/meta/MetaSessionFactory.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/housekeeper/HouseKeeper.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/defs/comparepair/ConnectionDatatypesSource.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/agent/channel/AgentRequest.h"

namespace {

// Before any test the sync table singleton is created with the argument 7. After all tests the
// datatypes source is cleared and the table destroyed.
class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(7); }
    void TearDown() override
    {
        setConnectionDatatypesSource(nullptr);
        RHSAgentSyncTable::destroyInstance();
    }
};
// gtest takes ownership of the environment; the pointer is kept only so that registration runs
// during static initialisation, before the tests run.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

// Searching again from one past each hit also counts overlapping matches: "aa" in "aaa" counts 2.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The datatype name is what fixFormats looks up in a catalogue. A format other than None is one
// the client chose, which fixFormats keeps.
QVColumn column(const char* name, QVFormat::Format format = QVFormat::None, const char* datatype = "")
{
    QVColumn c(name);
    c.setFormat(format);
    c.setDatatype(datatype);
    return c;
}

// Both sides of the tests use this connection to the loopback manager at port, with a fixed user
// name and password.
QVConnection connectionTo(uint16_t port)
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    connection.setAttribute(QVConnection::Username, "user");
    connection.setAttribute(QVConnection::Password, "secret");
    return connection;
}

// One agent runs the whole sequence: start, session, logon, table description, metadata, then the
// row-hash query read block by block. The log must then show exactly one start line, one catalogue
// line and one stop line.
TEST(RHSAgentKorvagent, WholeRowHashConversation)
{
    TempDir dir;
    const std::string db = dir.file("a.db");
    // The recursive query fills t with 1000 rows, ids 1 to 1000 named "name 1" to "name 1000",
    // which the block loop must count back.
    sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR2(20));"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                   "INSERT INTO t SELECT i, 'name ' || i FROM n;");
    ManagerProcess manager(db, dir.path());
    LogCapture log;

    QVComparePair pair;
    pair.setSrcSchemaName("main");
    pair.setSrcTableName("t");
    pair.setTargSchemaName("main");
    pair.setTargTableName("t");
    pair.getKeyColumnPairs().append(QVColumnPair(column("id", QVFormat::Number), column("id", QVFormat::Number)));
    pair.getHashColumnPairs().append(QVColumnPair(column("name", QVFormat::String), column("name", QVFormat::String)));
    AgentRequest item(pair);
    item.setSrcConnection(connectionTo(manager.port()));
    item.setTargConnection(connectionTo(manager.port()));

    // The agent reaches the manager through the source connection's host and port.
    RHSAgent agent(RHSAgent::KindRowHash, QVMgr(item.getSrcConnection()));
    agent.setSessionName("e2e", "_source");
    agent.setTrace(true);
    ASSERT_TRUE(agent.start()) << agent.getErrorText();
    ASSERT_NE(agent.startSession(item, 0), nullptr) << agent.getErrorText();
    ASSERT_TRUE(agent.logon("user", "secret", true)) << agent.getErrorText();
    EXPECT_EQ(agent.getLastError(), RHSErrorNone) << agent.getErrorText();
    // A successful logon has filled the agent's datatypes from the manager's catalogue.
    EXPECT_FALSE(agent.getDatatypes().isEmpty());

    std::unique_ptr<MetaResult> description = agent.getTableDescription("", "main", "t", nullptr, true);
    ASSERT_NE(description, nullptr) << agent.getErrorText();
    EXPECT_EQ(description->getTableDescription().getColumns().size(), 2u);

    std::unique_ptr<MetaResult> metadata = agent.getTableMetadata(item, 0);
    ASSERT_NE(metadata, nullptr) << agent.getErrorText();
    TableInfo table;
    ASSERT_TRUE(metadata->getTableInfo(table, true));
    EXPECT_EQ(table.getColumns().size(), 2u);

    ASSERT_NE(agent.startRowHashQuery(item, 0), nullptr) << agent.getErrorText();
    size_t rows = 0;
    int blocks = 0;
    // Blocks are read until one with an empty payload ends the query, and every other payload is
    // split into rows and counted. The 2000-block bound turns a stream that never ends into a test
    // failure.
    for (;;) {
        std::unique_ptr<MetaResult> block = agent.getNextBlock();
        ASSERT_NE(block, nullptr) << agent.getErrorText();
        ++blocks;
        if (block->getPayloadLength() == 0)
            break;
        rows += splitBlock(
                    std::string(reinterpret_cast<const char*>(block->getPayload()), size_t(block->getPayloadLength())))
                    .size();
        ASSERT_LT(blocks, 2000);
    }
    EXPECT_EQ(rows, 1000u);
    ASSERT_NE(agent.getStats(), nullptr) << agent.getErrorText();
    // hangup() leaves the agent no longer started, which produces the single stopped line checked
    // below.
    agent.hangup();
    EXPECT_FALSE(agent.isStarted());

    const std::string text = log.text();
    EXPECT_EQ(occurrences(text, ") started on port "), 1u) << text;
    EXPECT_NE(text.find(", socket "), std::string::npos);
    // The catalogue for this manager, named by host and port, is logged once.
    EXPECT_EQ(occurrences(text, "Datatype mappings for 127.0.0.1:" + std::to_string(manager.port())), 1u) << text;
    EXPECT_EQ(occurrences(text, ") stopped on socket "), 1u);
}

// Two agents of different kinds, started one after the other through the same QVMgr, both log on.
// The manager's logs show only one type-info request, so the catalogue is fetched once per manager
// and then reused.
TEST(RHSAgentKorvagent, TwoLogonsThroughOneManagerFetchTheCatalogueOnce)
{
    TempDir dir;
    const std::string db = dir.file("a.db");
    sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    ManagerProcess manager(db, dir.path());
    QVMgr mgr("127.0.0.1", manager.port(), "sarvex");
    for (int i = 0; i < 2; ++i) {
        RHSAgent agent(i == 0 ? RHSAgent::KindRowHash : RHSAgent::KindCoos, mgr);
        agent.setTrace(true); // the agent logs every request
        ASSERT_TRUE(agent.start()) << agent.getErrorText();
        ASSERT_TRUE(agent.logon("user", "secret", i == 0)) << agent.getErrorText();
    }
    // The logs are read from dir, the directory the manager process was given.
    const std::string logs = allLogText(dir.path());
    EXPECT_EQ(occurrences(logs, "rqst-logon"), 2u) << logs;
    EXPECT_EQ(occurrences(logs, "rqst-type-info"), 1u) << logs;
    // Neither logon's password reaches any log.
    EXPECT_EQ(logs.find("secret"), std::string::npos);
}

// While a client holds the single session, a fetch for a connection throws HandleMgrNoMoreHandles,
// but a fetch without a connection returns an empty catalogue instead of throwing. After the
// release the fetch succeeds and gives its own session back.
TEST(RHSAgentKorvagent, CatalogueIsFetchedThroughAShortLivedMetadataSession)
{
    TempDir dir;
    const std::string db = dir.file("a.db");
    sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY);");
    ManagerProcess manager(db, dir.path());
    const QVConnection connection = connectionTo(manager.port());
    // The sync entry is keyed by the manager built from the connection's host and port.
    RHSAgentSync sync = RHSAgentSyncTable::get(QVMgr(connection));

    // A table of one session: while a client holds it, the fetch finds no
    // room and says so; afterwards the fetch's own session is gone again.
    MetaSessionFactory* factory = MetaSessionFactory::instance(HouseKeeper(1), 1, 30, 900);
    const uint64_t held = factory->newMetaSession();
    EXPECT_THROW(sync.getDatatypes(&connection), HandleMgrNoMoreHandles);
    EXPECT_TRUE(sync.getDatatypes(nullptr).isEmpty());
    factory->deleteMetaSession(held);

    QVConnectionDatatypes types = sync.getDatatypes(&connection);
    EXPECT_EQ(types.getDatatypeFormat("VARCHAR2"), QVFormat::String);
    // Taking a session right after the fetch works only if the fetch deleted its own, since the
    // table holds just one.
    const uint64_t next = factory->newMetaSession(); // the table has room again
    factory->deleteMetaSession(next);
    MetaSessionFactory::destroyInstance();

    // Fetched once: a later call answers from the cache.
    EXPECT_EQ(sync.getDatatypes(&connection).getDatatypeFormat("NUMBER"), QVFormat::Number);
    // Only one agent process was started across all the fetches made with a connection.
    EXPECT_EQ(occurrences(allLogText(dir.path()), ": agent pid "), 1u);
}

// Each test gets two databases, one per manager. The agent datatypes source is installed so that
// fixFormats can ask a manager for its catalogue when fetching is allowed.
class FormatFixing : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqliteExec(dbA, "CREATE TABLE a (id INTEGER);");
        sqliteExec(dbB, "CREATE TABLE b (id INTEGER);");
        installAgentDatatypesSource();
    }
    // dir is declared before dbA and dbB, and members are initialised in declaration order, so
    // dir.file() runs on a constructed TempDir. Moving dir below them would break that.
    TempDir dir;
    std::string dbA = dir.file("a.db");
    std::string dbB = dir.file("b.db");
};

TEST_F(FormatFixing, PairsGetACommonFormatFromTheCatalogues)
{
    // Source and target get separate managers, so each side's catalogue comes from its own
    // manager.
    ManagerProcess source(dbA, dir.path());
    ManagerProcess target(dbB, dir.path());
    QVConnection src = connectionTo(source.port());
    QVConnection targ = connectionTo(target.port());

    // Nothing is cached yet, and nothing may be fetched.
    QVComparePair unfetched;
    unfetched.getHashColumnPairs().append(
        QVColumnPair(column("A", QVFormat::None, "NUMBER"), column("B", QVFormat::None, "NUMBER")));
    // With fetching not allowed and no catalogue cached, fixFormats fails and leaves the None
    // format unchanged.
    EXPECT_FALSE(unfetched.fixFormats(src, targ, false));
    EXPECT_EQ(unfetched.getHashColumnPairs().at(0).getSrc().getFormat(), QVFormat::None);

    // Each case holds one key or hash column pair and the expected outcome. A string key and a
    // number key cannot meet, while NUMBER and BINARY DOUBLE both become DecFloat. Equal datatypes
    // take the catalogue's format, and formats the client already set are kept even across
    // differing datatypes. An unknown datatype fails.
    struct Case {
        const char* name;
        bool isKey;
        QVColumn src;
        QVColumn targ;
        bool fixed;
        QVFormat::Format srcFormat;
        QVFormat::Format targFormat;
    } cases[] = {
        {"string and number keys", true, column("A", QVFormat::None, "VARCHAR2"), column("B", QVFormat::None, "NUMBER"),
         false, QVFormat::None, QVFormat::None},
        {"number and double", false, column("A", QVFormat::None, "NUMBER"),
         column("B", QVFormat::None, "BINARY DOUBLE"), true, QVFormat::DecFloat, QVFormat::DecFloat},
        {"same datatype", false, column("A", QVFormat::None, "VARCHAR2"), column("B", QVFormat::None, "VARCHAR2"), true,
         QVFormat::String, QVFormat::String},
        {"chosen by the client", true, column("A", QVFormat::String, "NUMBER"),
         column("B", QVFormat::Number, "VARCHAR2"), true, QVFormat::String, QVFormat::Number},
        {"unknown datatype", false, column("A", QVFormat::None, "NOSUCHTYPE"), column("B", QVFormat::None, "NUMBER"),
         false, QVFormat::None, QVFormat::None},
    };
    LogCapture log;
    // Each case builds a fresh pair and allows fetching.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVComparePair pair;
        (c.isKey ? pair.getKeyColumnPairs() : pair.getHashColumnPairs()).append(QVColumnPair(c.src, c.targ));
        EXPECT_EQ(pair.fixFormats(src, targ, true), c.fixed);
        const QVColumnPair& fixed = (c.isKey ? pair.getKeyColumnPairs() : pair.getHashColumnPairs()).at(0);
        EXPECT_EQ(fixed.getSrc().getFormat(), c.srcFormat);
        EXPECT_EQ(fixed.getTarg().getFormat(), c.targFormat);
    }
    // A pair that cannot be fixed is logged with the role and datatype of each column; for the
    // unknown datatype the line begins with the source side.
    EXPECT_NE(log.text().find("Could not fix format for source key column 'A' with datatype 'VARCHAR2' and "
                              "target key column 'B' with datatype 'NUMBER'"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("Could not fix format for source hash column 'A' with datatype 'NOSUCHTYPE'"),
              std::string::npos);

    // A type mapping of both connections wins over the catalogues' "string".
    src.setDatatypeFormat("VARCHAR2", QVFormat(QVFormat::StringEn, false, false, false));
    targ.setDatatypeFormat("VARCHAR2", QVFormat(QVFormat::StringEn, false, false, false));
    QVComparePair mapped;
    mapped.getLiteralColumnPairs().append(
        QVColumnPair(column("A", QVFormat::None, "VARCHAR2"), column("B", QVFormat::None, "VARCHAR2")));
    EXPECT_TRUE(mapped.fixFormats(src, targ, false));
    EXPECT_EQ(mapped.getLiteralColumnPairs().at(0).getSrc().getFormat(), QVFormat::StringEn);
    EXPECT_EQ(mapped.getLiteralColumnPairs().at(0).getTarg().getFormat(), QVFormat::StringEn);
}

} // namespace
