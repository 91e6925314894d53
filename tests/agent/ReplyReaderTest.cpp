// The server's reply reader reads korvagent's description, list, table-info,
// type-info, logon and statistics replies.
#include <gtest/gtest.h>

#include "KorvagentFixture.h"
#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/reply/MetaStats.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"

namespace {

class ReplyReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One INTEGER PRIMARY KEY and one UNIQUE column give the two indices and two unique
        // indexes checked below, the DECIMAL column sits at index 2, and the view makes the table
        // list hold two names.
        sqliteExec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, code CHAR(4) UNIQUE, amount DECIMAL(9,2), doc BLOB);"
                       "CREATE VIEW v AS SELECT id FROM t;");
    }
    // The reply as the agent connection hands it on: parsed, envelope read,
    // kind selected.
    static MetaResult reading(const AgentReply& reply, int kind)
    {
        IpcXml document;
        EXPECT_TRUE(document.parse(reply.text.c_str())) << reply.text;
        MetaResult result(document);
        EXPECT_TRUE(result.setError());
        EXPECT_EQ(result.getErrorCode(), 0) << reply.text;
        // A kind of 0 skips selectKind: the stats reply is read from its envelope alone.
        if (kind) {
            EXPECT_TRUE(result.selectKind(kind)) << reply.text;
        }
        return result;
    }
    // Keep dir declared before db: members are initialised in declaration order, and db's
    // initialiser calls dir.file, so the temporary directory must already exist.
    TempDir dir;
    std::string db = dir.file("a.db");
};

// All requests go to one manager process over one client connection, in the order listed, so each
// reply is read after the ones before it.
TEST_F(ReplyReaderTest, ReadsEveryReplyKind)
{
    ManagerProcess manager(db, dir.path());
    AgentClient client(manager.port());

    MetaResult tables =
        reading(client.request("<IPC type=\"rqst-meta-list-tables\" catalog-arg=\"\" schema-arg=\"main\"/>"),
                MetaResult::KindTables);
    // getNext(10) asks for up to ten objects; exactly two must come back, the table before the
    // view.
    std::vector<MetaResultObject> items = tables.getNext(10);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].getName(), "t");
    EXPECT_EQ(items[1].getName(), "v");

    MetaResult schemas = reading(client.request(simpleRequest("rqst-meta-list-schemas")), MetaResult::KindSchemas);
    items = schemas.getNext(10);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].getName(), "main");
    reading(client.request(simpleRequest("rqst-meta-list-catalogs")), MetaResult::KindCatalogs);

    AgentReply described = client.request(describeRequest("t"));
    MetaResult description = reading(described, MetaResult::KindTableDescription);
    MetaTableDescription whole = description.getTableDescription();
    EXPECT_EQ(whole.getColumns().size(), 4u);
    EXPECT_EQ(whole.getIndices().size(), 2u);
    // The same describe reply is read a second time under another kind; the test expects
    // getNext(1) to give all four columns of t in one call.
    MetaResult columns = reading(described, MetaResult::KindColumns);
    EXPECT_EQ(columns.getNext(1).size(), 4u);

    MetaResult metadata = reading(client.request(tableMetadataRequest("t")), MetaResult::KindTableInfo);
    TableInfo table;
    ASSERT_TRUE(metadata.getTableInfo(table, true));
    ASSERT_EQ(table.getColumns().size(), 4u);
    // Row indexes follow the declaration order of t's columns, 0 to 3.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(table.getColumns()[i].getRowIndex(), int32_t(i));
    EXPECT_EQ(table.getColumns()[2].getCompareType(), 1); // decimal
    EXPECT_EQ(table.getKeyIndex().getName(), "PRIMARY");
    EXPECT_EQ(table.getUniqueIndexes().size(), 2u);

    MetaResult typeInfo = reading(client.request(simpleRequest("rqst-type-info")), MetaResult::KindTypeInfo);
    QVConnectionDatatypes types;
    ASSERT_TRUE(typeInfo.getConnectionDatatypes(types));
    EXPECT_EQ(types.getDefaultFormat(2), QVFormat::Number);
    EXPECT_EQ(types.getDefaultFormat(3001), QVFormat::String);
    EXPECT_EQ(types.getDatatypeFormat("NUMBER"), QVFormat::Number);
    EXPECT_EQ(types.getDatatypeFormat("VARCHAR2"), QVFormat::String);

    MetaResult logon = reading(client.request("<IPC type=\"rqst-logon\"/>"), MetaResult::KindAgentInfo);
    AgentInfo info;
    ASSERT_TRUE(logon.getAgentInfo(info));
    EXPECT_EQ(info.getValue("SortNull"), "low");

    // The stats reply is read with kind 0; no rows were fetched in this session, so its row count
    // is 0.
    MetaResult statsReply = reading(client.request(simpleRequest("rqst-stats")), 0);
    MetaStats stats;
    EXPECT_TRUE(statsReply.getStats(stats));
    EXPECT_EQ(stats.getRows(), 0);
}

} // namespace
