// Reads one table through two agents at once (a source and a target side, as
// a comparison run does), through the server's agent connection: the request
// documents built from a compare pair, each block fetched with getNextBlock.
// Prints the rows per second.
//   agent_connection_read [rows] [folder]
// rows defaults to 10 000 000; the table is made in a temporary SQLite file
// under folder (default /tmp), which is removed at the end.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "BenchAgentHost.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/agent/channel/AgentRequest.h"

namespace {

using Clock = std::chrono::steady_clock;

QVColumn column(const char* name, QVFormat::Format format)
{
    QVColumn c(name);
    c.setFormat(format);
    return c;
}

AgentRequest benchItem(uint16_t port)
{
    QVComparePair pair;
    pair.setSrcSchemaName("main");
    pair.setSrcTableName("t");
    pair.setTargSchemaName("main");
    pair.setTargTableName("t");
    pair.getKeyColumnPairs().append(QVColumnPair(column("id", QVFormat::Number), column("id", QVFormat::Number)));
    pair.getLiteralColumnPairs().append(
        QVColumnPair(column("amount", QVFormat::Number), column("amount", QVFormat::Number)));
    pair.getHashColumnPairs().append(QVColumnPair(column("name", QVFormat::String), column("name", QVFormat::String)));
    pair.getHashColumnPairs().append(
        QVColumnPair(column("at", QVFormat::TimeStamp), column("at", QVFormat::TimeStamp)));
    AgentRequest item(pair);
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    item.setSrcConnection(connection);
    item.setTargConnection(connection);
    return item;
}

// Blocks read, or -1 with the agent's error printed.
long readSide(const AgentRequest& item, int side)
{
    RHSAgent agent(RHSAgent::KindRowHash, QVMgr(side == 0 ? item.getSrcConnection() : item.getTargConnection()));
    agent.setSessionName("bench", side == 0 ? "source" : "target");
    if (!agent.start() || !agent.startSession(item, side) || !agent.logon("bench", "", side == 0) ||
        !agent.startRowHashQuery(item, side)) {
        fprintf(stderr, "side %d: %s\n", side, agent.getErrorText().c_str());
        return -1;
    }
    long blocks = 0;
    for (;;) {
        std::unique_ptr<MetaResult> block = agent.getNextBlock();
        if (!block) {
            fprintf(stderr, "side %d: %s\n", side, agent.getErrorText().c_str());
            return -1;
        }
        if (block->getPayloadLength() == 0)
            break;
        ++blocks;
    }
    agent.hangup();
    return blocks;
}

} // namespace

int main(int argc, char** argv)
{
    long rows = argc > 1 ? atol(argv[1]) : 10000000L;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    std::string dir = folder + "/agent-connection-read-XXXXXX";
    if (!mkdtemp(&dir[0]))
        return 1;
    std::string db = dir + "/bench.db";
    if (!benchhost::makeTable(db, rows))
        return 1;
    uint16_t port = 0;
    pid_t manager = benchhost::startManager(db, &port);
    RHSAgentSyncTable::instance(1);
    AgentRequest item = benchItem(port);
    long blocks[2] = {0, 0};
    auto start = Clock::now();
    std::thread source([&] { blocks[0] = readSide(item, 0); });
    std::thread target([&] { blocks[1] = readSide(item, 1); });
    source.join();
    target.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    RHSAgentSyncTable::destroyInstance();
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    unlink(db.c_str());
    rmdir(dir.c_str());
    if (blocks[0] < 0 || blocks[1] < 0)
        return 1;
    printf("two agent connections read %ld rows each in %.2f s (%ld and %ld blocks): %.0f rows per second per agent\n",
           rows, seconds, blocks[0], blocks[1], double(rows) / seconds);
    return 0;
}
