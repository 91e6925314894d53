// The database-sorted row-hash stream against scripted agents on loopback:
// a malformed block, which rows of a block the merge may take as well formed
// without checking them, an agent that has no block yet (code 70), a stop while
// the agent keeps answering so, and the next block asked for early: while the
// last one waits for room, never while statistics are due, and its reply
// taken before the statistics request that ends a stopped stream; a cancel
// that ends the wait on a silent agent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "RowImage.h"
#include "ScriptedAgentHost.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/settings/SessionParams.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"
#include "app/korvessa2_0/run/state/RunState.h"

namespace {

using Reply = ScriptedAgentHost::Reply;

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
        if (ScriptedAgentHost::isRequest(request, "rqst-table-metadata"))
            return ScriptedAgentHost::text(
                "<IPC code=\"0\"><table-info name=\"T\"><columns>"
                "<col name=\"ID\" idx=\"0\" typenum=\"3001\"/></columns></table-info></IPC>");
        if (ScriptedAgentHost::isRequest(request, "rqst-get-next-block"))
            return nextBlock();
        return ScriptedAgentHost::ok();
    };
}

WorkItem makeItem(uint16_t port, int32_t statsEveryRows = 0)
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
    if (statsEveryRows > 0) {
        QVProfile profile;
        profile.setValue(QVProfile::InitCompRptRptIntervalRecs,
                         QVProfileValue(std::to_string(statsEveryRows).c_str(), false));
        SessionParams params;
        params.setFromProfile(profile);
        item.setSessionParams(params);
    }
    return item;
}

// Blocks of `rows` rows of `width` bytes, numbered from first.
std::string numberedBlock(int first, int rows, size_t width)
{
    std::vector<std::string> images;
    for (int i = 0; i < rows; ++i) {
        std::string row = std::to_string(first + i);
        row.resize(width, '.');
        images.push_back(row);
    }
    return rowsBlock(images);
}

// Replies to statistics requests carry their element; a block reply taken
// for one would be logged as "'stats' element missing".
ScriptedAgentHost::Script countingScript(std::atomic<int>& blocksAsked, std::atomic<int>& statsAsked, int blocks,
                                         int rowsPerBlock, size_t width)
{
    return [&blocksAsked, &statsAsked, blocks, rowsPerBlock, width](const std::string& request) {
        if (ScriptedAgentHost::isRequest(request, "rqst-stats")) {
            ++statsAsked;
            return ScriptedAgentHost::text("<IPC code=\"0\"><stats rows=\"1\"/></IPC>");
        }
        if (ScriptedAgentHost::isRequest(request, "rqst-get-next-block")) {
            const int n = blocksAsked++;
            return block(n < blocks ? numberedBlock(n * rowsPerBlock, rowsPerBlock, width) : std::string());
        }
        return script([] { return block(std::string()); })(request);
    };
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

// The reader's key order check locates every image: the rows of a block up
// to its first malformed image reach the merge marked well formed, that image
// and the rest of its block unmarked (the merge checks them itself), and the
// next block is marked on its own.
TEST(RHS_DBSortScripted, RowsUpToTheFirstMalformedImageOfABlockComeMarkedWellFormed)
{
    const auto image = [](const char* id) {
        const std::vector<unsigned char> bytes = rowImage({value(0, id), value(COLCMP_ROW_HASH_COLUMN, "hash")});
        return std::string(bytes.begin(), bytes.end());
    };
    std::string malformed = image("3");
    malformed.pop_back(); // the row hash runs past the image
    const std::vector<std::string> blocks = {rowsBlock({image("1"), image("2"), malformed, image("4")}),
                                             rowsBlock({image("5"), image("6")}), std::string()};
    std::atomic<size_t> sent{0};
    ScriptedAgentHost host(script([&blocks, &sent] {
        const size_t n = sent++;
        return block(n < blocks.size() ? blocks[n] : std::string());
    }));
    RHS_DBSort stream(0, makeItem(host.managerPort()));
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    RowBuffersImp* cursor = stream.imp().rowCursor();
    ASSERT_NE(nullptr, cursor);
    std::vector<bool> marked;
    std::vector<bool> wellFormed;
    for (RowBuffer row = cursor->next(); !row.getFlag(); row = cursor->next()) {
        marked.push_back(cursor->lastRowWellFormed());
        wellFormed.push_back(RowComparator::wellFormed(row.getData(), row.getLength()));
    }
    EXPECT_FALSE(stream.hasError()) << stream.getErrorText();
    EXPECT_EQ(std::vector<bool>({true, true, false, false, true, true}), marked);
    EXPECT_EQ(std::vector<bool>({true, true, false, true, true, true}), wellFormed);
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

// A cancel while the reader waits for an agent that never answers its block
// request ends the stream cancelled, not with the agent's error.
TEST(RHS_DBSortScripted, ACancelThatEndsTheWaitOnTheAgentIsACancel)
{
    LogCapture log;
    ScriptedAgentHost host(script([] { return ScriptedAgentHost::silent(); }));
    RunState runState;
    {
        RHS_DBSort stream(0, makeItem(host.managerPort()));
        runState = stream.imp().getRunState();
        ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
        ASSERT_EQ(0, stream.start()) << stream.getErrorText();
        const auto asked = [&host] {
            for (const std::string& request : host.agentRequests())
                if (ScriptedAgentHost::isRequest(request, "rqst-get-next-block"))
                    return true;
            return false;
        };
        for (int waited = 0; !asked() && waited < 30000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(asked());
        EXPECT_EQ(0, stream.cancel());
        EXPECT_EQ(1, stream.nextRow().getFlag());
    }
    // The stream's end joined the reader.
    EXPECT_EQ(RunState::state_cancelled, runState.getState());
    EXPECT_NE(std::string::npos, log.text().find(") Caught RWCancellation")) << log.text();
    EXPECT_EQ(std::string::npos, log.text().find("Error from agent")) << log.text();
}

TEST(RHS_DBSortScripted, NextBlockIsAskedForWhileTheLastWaitsForRoomInTheQueue)
{
    LogCapture log;
    std::atomic<int> blocksAsked{0}, statsAsked{0};
    // Each block holds 1.5 MB: the queue (2 MB) takes one, and the second
    // waits for the reader of the stream, which does not read yet.
    const int blocks = 5, rowsPerBlock = 1500;
    ScriptedAgentHost host(countingScript(blocksAsked, statsAsked, blocks, rowsPerBlock, 1000));
    RHS_DBSort stream(0, makeItem(host.managerPort()));
    ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
    ASSERT_EQ(0, stream.start()) << stream.getErrorText();
    // Asked in turn, the agent would see two requests until the stream is
    // read; asked early, the third comes while the second block waits.
    for (int waited = 0; blocksAsked.load() < 3 && waited < 30000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(3, blocksAsked.load()) << "one request at a time is on the wire";
    int expected = 0;
    for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow()) {
        const std::string image(row.getData(), size_t(row.getLength()));
        ASSERT_EQ(std::to_string(expected), image.substr(0, image.find('.')));
        ++expected;
    }
    EXPECT_EQ(blocks * rowsPerBlock, expected);
    EXPECT_FALSE(stream.hasError()) << stream.getErrorText();
    EXPECT_EQ(blocks + 1, blocksAsked.load());
    EXPECT_EQ(std::string::npos, log.text().find("'stats' element missing")) << log.text();
}

TEST(RHS_DBSortScripted, StatisticsAndTheEndOfAStoppedStreamGetTheirOwnReplies)
{
    struct Case {
        const char* name;
        int32_t statsEveryRows;
        bool stopEarly;
    } cases[] = {
        {"statistics after every block, read to the end", 1, false},
        {"statistics after every block, stopped", 1, true},
        {"no statistics interval, stopped with a block asked for", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::atomic<int> blocksAsked{0}, statsAsked{0};
        // More blocks than the queue holds: a stopped reader waits on the full queue.
        const int blocks = 200, rowsPerBlock = 50;
        ScriptedAgentHost host(countingScript(blocksAsked, statsAsked, blocks, rowsPerBlock, 20));
        RHS_DBSort stream(0, makeItem(host.managerPort(), c.statsEveryRows));
        ASSERT_EQ(0, stream.connect()) << stream.getErrorText();
        ASSERT_EQ(0, stream.start()) << stream.getErrorText();
        int rows = 0;
        for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow())
            if (++rows == 3 * rowsPerBlock && c.stopEarly)
                break;
        if (c.stopEarly) {
            EXPECT_EQ(0, stream.stop());
            EXPECT_NE(std::string::npos, log.text().find(") Stopped. queue.size==1")) << log.text();
        } else {
            EXPECT_EQ(blocks * rowsPerBlock, rows);
        }
        EXPECT_FALSE(stream.hasError()) << stream.getErrorText();
        EXPECT_GE(statsAsked.load(), 1) << "the stream's last statistics";
        if (c.statsEveryRows > 0 && !c.stopEarly)
            EXPECT_GE(statsAsked.load(), blocks);
        EXPECT_EQ(std::string::npos, log.text().find("'stats' element missing")) << log.text();
    }
}

} // namespace
