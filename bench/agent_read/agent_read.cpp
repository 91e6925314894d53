// Reads one table through two korvagent agents at once (a source and a target
// side, as a comparison run does) and prints the rows per second.
//   agent_read [rows] [folder]
// rows defaults to 10 000 000; the table is made in a temporary SQLite file
// under folder (default /tmp), which is removed at the end.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BenchAgentHost.h"
#include "app/korvessa2_0/agent/channel/DynBuf.h"
#include "app/korvessa2_0/agent/channel/QVIpc.h"
#include "app/korvessa2_0/agent/channel/QVMgr.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchhost::makeTable;
using benchhost::startManager;

// Sends one XML request and waits up to 60000 ms for the reply; it succeeds only when the reply's
// text contains code="0". The reply is a NUL-terminated text followed by binary payload, so the
// payload size is the reply length minus the text and its terminator: a 120-byte reply whose text
// is 40 bytes has 79 payload bytes.
bool exchange(QVIpc& channel, const std::string& xml, size_t* payload, std::string* answer = nullptr)
{
    std::string message = xml;
    // The terminator is counted in the sent length, so the request goes out NUL-terminated.
    message += '\0';
    if (!channel.send(message.data(), int32_t(message.size())) || !channel.receive(60000))
        return false;
    const DYNBUF& reply = channel.reply();
    // strnlen bounds the scan by the reply length, so the text stops at the first NUL or at the
    // end of the buffer.
    std::string text(reply.data, strnlen(reply.data, size_t(reply.length)));
    if (text.find("code=\"0\"") == std::string::npos) {
        fprintf(stderr, "agent answered %s\n", text.c_str());
        return false;
    }
    if (payload)
        *payload = size_t(reply.length) - text.size() - 1;
    if (answer)
        *answer = text;
    return true;
}

// Opens one client channel to the manager, starts a row-hash query under the given host label,
// then fetches blocks until one has no payload. Returns the count of non-empty blocks, or -1 when
// connecting, the query or any fetch fails; the stats and hangup exchanges do not change the
// result.
long readSide(uint16_t managerPort, const char* host)
{
    QVIpc channel;
    channel.setHost("127.0.0.1");
    channel.setManagerPort(managerPort);
    channel.setCompression(true);
    channel.setClientMode(true);
    channel.setRequesterName("KORVESSA");
    channel.setProgramName("KORVAGT");
    channel.setStartParams("korvessafile bench");
    QVMgr manager("127.0.0.1", managerPort, "sarvex");
    // A nonzero result from connect is a failure.
    if (channel.connect(manager) != 0)
        return -1;
    // The table description lists the hash columns, the compare column and the key column with
    // their comparison formats; the two sides send the same text except for the host attribute.
    std::string table =
        std::string("<table-info table=\"main.t\" catalog-arg=\"\" schema-arg=\"main\" table-arg=\"t\" host=\"") +
        host +
        "\" retrieve-partitions=\"false\"><hashcols><col name=\"name\" comp-fmt=\"string\" omit=\"false\"/>"
        "<col name=\"at\" comp-fmt=\"timestamp\" omit=\"false\"/></hashcols><comparecols>"
        "<col name=\"amount\" comp-fmt=\"number\" omit=\"false\"/></comparecols>"
        "<keycols keycol-selection=\"dBIndex\"><col name=\"id\" comp-fmt=\"number\" omit=\"false\"/>"
        "</keycols></table-info>";
    std::string query =
        std::string("<IPC type=\"rqst-start-rh-query\"><rqst-info host=\"") + host +
        "\" collect-delta=\"false\" unsorted=\"false\" sort-nulls=\"low\"/><compare-pair version=\"2\">" + table +
        "</compare-pair></IPC>";
    if (!exchange(channel, query, nullptr))
        return -1;
    long blocks = 0;
    for (;;) {
        size_t payload = 0;
        if (!exchange(channel, "<IPC type=\"rqst-get-next-block\"/>", &payload))
            return -1;
        // A block with no payload ends the stream and is not counted.
        if (payload == 0)
            break;
        ++blocks;
    }
    // The agent's own figures: fetch time in its reader, time in its writes.
    std::string stats;
    if (exchange(channel, "<IPC type=\"rqst-stats\"/>", nullptr, &stats))
        printf("%s agent: %s\n", host, stats.c_str());
    // The hangup's own result is ignored; the block count is returned either way.
    exchange(channel, "<IPC type=\"rqst-meta-hangup\"/>", nullptr);
    return blocks;
}

} // namespace

int main(int argc, char** argv)
{
    long rows = argc > 1 ? atol(argv[1]) : 10000000L;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    std::string dir = folder + "/agent-read-XXXXXX";
    if (!mkdtemp(&dir[0]))
        return 1;
    std::string db = dir + "/bench.db";
    auto made = Clock::now();
    if (!makeTable(db, rows))
        return 1;
    printf("table of %ld rows made in %.1f s\n", rows, std::chrono::duration<double>(Clock::now() - made).count());
    uint16_t port = 0;
    pid_t manager = startManager(db, &port);
    long blocks[2] = {0, 0};
    auto start = Clock::now();
    // Both sides read at once from one manager, each over its own channel, and the clock spans
    // both joins, so the time is that of the slower side.
    std::thread source([&] { blocks[0] = readSide(port, "source"); });
    std::thread target([&] { blocks[1] = readSide(port, "target"); });
    source.join();
    target.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The manager is stopped and the files removed before the results are checked, so this cleanup
    // runs even when a read failed.
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    unlink(db.c_str());
    rmdir(dir.c_str());
    if (blocks[0] < 0 || blocks[1] < 0) {
        fprintf(stderr, "a read failed\n");
        return 1;
    }
    // The rate divides one side's rows by the shared wall time: 10000000 rows in 4 s prints
    // 2500000 rows per second per agent.
    printf("two agents read %ld rows each in %.2f s (%ld and %ld blocks): %.0f rows per second per agent\n", rows,
           seconds, blocks[0], blocks[1], double(rows) / seconds);
    return 0;
}
