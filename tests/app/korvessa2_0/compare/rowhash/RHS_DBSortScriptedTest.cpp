// The database-sorted row-hash stream against scripted agents on loopback:
// a malformed block, an agent that has no block yet (code 70), and a stop
// while the agent keeps answering so.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "ScriptedAgentHost.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

class AgentEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RHSAgentSyncTable::instance(7); }
    void TearDown() override { RHSAgentSyncTable::destroyInstance(); }
};
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

using Reply = ScriptedAgentHost::Reply;

bool isRequest(const std::string& request, const char* type)
{
    return request.find(std::string("type=\"") + type + "\"") != std::string::npos;
}

std::string rowsBlock(const std::vector<std::string>& rows)
{
    std::string bytes;
    for (const std::string& row : rows) {
        const uint32_t length = uint32_t(row.size());
        bytes += char(length >> 24);
        bytes += char(length >> 16);
        bytes += char(length >> 8);
        bytes += char(length);
        bytes += row;
    }
    return bytes;
}

Reply block(const std::string& payload)
{
    return Reply{true, std::string("<IPC code=\"0\"/>") + '\0' + payload};
}

// Answers the requests before the blocks; blocks come from nextBlock.
ScriptedAgentHost::Script script(std::function<Reply()> nextBlock)
{
    return [nextBlock](const std::string& request) {
        if (isRequest(request, "rqst-table-metadata"))
            return ScriptedAgentHost::text(
                "<IPC code=\"0\"><table-info name=\"T\"><columns>"
                "<col name=\"ID\" idx=\"0\" typenum=\"3001\"/></columns></table-info></IPC>");
        if (isRequest(request, "rqst-get-next-block"))
            return nextBlock();
        return ScriptedAgentHost::ok();
    };
}

WorkItem makeItem(uint16_t port)
{
    QVColumn id("ID");
    id.setFormat(QVFormat::Number);
    QVComparePair pair;
    pair.setName("pairT");
    pair.setSrcTableName("T");
    pair.setTargTableName("T");
    pair.getKeyColumnPairs().append(QVColumnPair(id, id));
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    connection.setAttribute(QVConnection::Username, "user");
    WorkItem item(pair);
    item.setSrcConnection(connection);
    item.setTargConnection(connection);
    item.setRunId(RunID(7, 1, 2));
    return item;
}

TEST(RHS_DBSortScripted, BlockWhoseLastRowRunsPastItsEndFailsTheStream)
{
    LogCapture log;
    std::string payload = rowsBlock({"first", "second"});
    payload.resize(payload.size() - 2); // the last row's bytes run past the payload
    ScriptedAgentHost host(script([payload] { return block(payload); }));
    RHS_DBSort stream(0, makeItem(host.managerPort()));
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    const RowBuffer end = stream.nextRow();
    EXPECT_EQ(1, end.getFlag());
    EXPECT_TRUE(stream.hasError());
    EXPECT_EQ("Malformed row-hash block from agent", stream.getErrorText());
    EXPECT_EQ(1, stream.nextRow().getFlag());
}

TEST(RHS_DBSortScripted, AgentWithoutABlockYetIsAskedAgain)
{
    LogCapture log;
    std::atomic<int> asked{0};
    ScriptedAgentHost host(script([&asked] {
        const int n = asked++;
        if (n < 2)
            return ScriptedAgentHost::text("<IPC code=\"70\" msg=\"no block yet\"/>");
        return block(n == 2 ? rowsBlock({"r1", "", "r3"}) : std::string());
    }));
    RHS_DBSort stream(0, makeItem(host.managerPort()));
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    std::vector<std::string> rows;
    for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow())
        rows.push_back(std::string(row.getData(), size_t(row.getLength())));
    EXPECT_EQ((std::vector<std::string>{"r1", "", "r3"}), rows);
    EXPECT_FALSE(stream.hasError()) << stream.getErrorText();
    EXPECT_EQ(4, asked.load());
}

TEST(RHS_DBSortScripted, StopReturnsWhileTheAgentKeepsAnsweringNoBlockYet)
{
    LogCapture log;
    std::atomic<int> asked{0};
    ScriptedAgentHost host(script([&asked] {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ScriptedAgentHost::text("<IPC code=\"70\" msg=\"no block yet\"/>");
    }));
    RHS_DBSort stream(0, makeItem(host.managerPort()));
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    while (asked.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, stream.stop());
    EXPECT_EQ(1, stream.nextRow().getFlag());
    EXPECT_NE(std::string::npos, log.text().find(") Stopped. queue.size==1")) << log.text();
}

} // namespace
