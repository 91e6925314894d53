// Throughput of one database-sorted row-hash stream against the stand-in
// agent korvagent on loopback: a generated SQLite table (an integer key, a
// text and a number column) is read through RHS::nextRow. Prints rows per
// second, payload megabytes per second and the CPU seconds of the reader
// thread (the process's CPU time less the consuming thread's).
//
//   rowhash_read [rows, default 1000000] [agent block bytes, default 1048576]
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/compare/rowhash/RHS_DBSort.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes table T into a new SQLite file in one exec call: the recursive CTE counts i from 1 up to
// rows, giving ID i, NAME 'name i' and AMT i * 1.5 (for rows 3: IDs 1, 2, 3 and AMT 1.5, 3, 4.5).
// It answers false and prints SQLite's message if any statement fails.
bool makeTable(const std::string& file, long rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return false;
    const std::string sql = "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT, AMT NUMERIC);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(rows) + ") INSERT INTO T SELECT i, 'name ' || i, i * 1.5 FROM n;";
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    // sqlite3_free accepts null, so the message is freed whether or not exec set one.
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// Starts the manager; its port, or 0.
uint16_t startManager(const std::string& database, const std::string& logDir, const std::string& blockBytes, pid_t* pid)
{
    // The pipe carries the child's standard output, from which the parent learns the port.
    int out[2];
    if (pipe(out) != 0)
        return 0;
    // With --port 0, the port is known only from the child's first output line, which must read
    // "port N".
    std::vector<std::string> args = {KORVAGENT_PATH, "--port",        "0",       "--database", database, "--log-dir",
                                     logDir,         "--block-bytes", blockBytes};
    std::vector<char*> argv;
    // execv takes non-const char pointers; these point into args, which stays alive until the exec
    // replaces the child.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    *pid = fork();
    // In the child, fd 1 becomes the pipe's write end and both pipe descriptors are closed. If
    // execv fails, _exit(127) leaves without running the parent's cleanup.
    if (*pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Without closing the parent's write end, read would never see end of file after the child
    // closes its output.
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reads one byte at a time, so nothing past the first line is consumed. It stops at a newline,
    // at end of file, on a read error, or after 20 s without a byte, since each poll waits up to
    // 20000 ms afresh.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    unsigned port = 0;
    // If the line does not match, port stays 0. The caller treats that as failure, but the child's
    // pid is already set, so main still signals it.
    std::sscanf(line.c_str(), "port %u", &port);
    return uint16_t(port);
}

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::string blockBytes = argc > 2 ? argv[2] : "1048576";
    // mkdtemp rewrites the X's in place, so pattern then names the new directory.
    char pattern[] = "/tmp/korv-rowhash-read-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    // The library's error log goes with the rest of the run's files.
    setenv("QVSERRLOG", (dir + "/qvserr.log").c_str(), 0);
    int status = 1;
    pid_t manager = -1;
    {
        Logger quiet(nullptr, 0);
        logger = &quiet;
        RHSAgentSyncTable::instance(1);
        const std::string database = dir + "/t.db";
        std::printf("generating %ld rows...\n", rows);
        // The manager starts only if the table was made; port 0 stands for either failure.
        const uint16_t port = makeTable(database, rows) ? startManager(database, dir, blockBytes, &manager) : 0;
        if (port != 0) {
            QVColumn id("ID"), name("NAME"), amt("AMT");
            id.setFormat(QVFormat::Number);
            name.setFormat(QVFormat::String);
            amt.setFormat(QVFormat::DecFloat);
            QVComparePair pair;
            pair.setName("bench");
            pair.setSrcSchemaName("main");
            pair.setSrcTableName("T");
            pair.getKeyColumnPairs().append(QVColumnPair(id, id));
            pair.getLiteralColumnPairs().append(QVColumnPair(name, name));
            pair.getHashColumnPairs().append(QVColumnPair(amt, amt));
            QVConnection connection;
            connection.setMgrName("127.0.0.1");
            connection.setPort(port);
            connection.setType("sarvex");
            connection.setAttribute(QVConnection::Username, "bench");
            WorkItem item(pair);
            item.setSrcConnection(connection);
            item.setRunId(RunID(1, 1, 1));

            RHS_DBSort stream(0, item);
            // nextRow is used only after both connect and start return 0.
            if (stream.connect() != 0 || stream.start() != 0) {
                std::fprintf(stderr, "stream: %s\n", stream.getErrorText().c_str());
            } else {
                rusage before;
                getrusage(RUSAGE_SELF, &before);
                timespec mainBefore;
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &mainBefore);
                const auto start = Clock::now();
                uint64_t count = 0, bytes = 0;
                for (RowBuffer row = stream.nextRow(); !row.getFlag(); row = stream.nextRow()) {
                    ++count;
                    bytes += 4 + uint64_t(row.getLength());
                }
                const double wall = std::chrono::duration<double>(Clock::now() - start).count();
                timespec mainAfter;
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &mainAfter);
                // stop runs after mainAfter but before after is read, so CPU spent stopping, on
                // any thread, counts toward the reader figure. For example, 3.0 s of process CPU
                // less 1.2 s for the consumer prints 1.8.
                stream.stop();
                rusage after;
                getrusage(RUSAGE_SELF, &after);
                const double process = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                                       seconds(before.ru_stime);
                const double consumer =
                    double(mainAfter.tv_sec - mainBefore.tv_sec) + double(mainAfter.tv_nsec - mainBefore.tv_nsec) / 1e9;
                std::printf("%llu rows, %llu payload bytes in %.2f s%s\n", static_cast<unsigned long long>(count),
                            static_cast<unsigned long long>(bytes), wall,
                            stream.hasError() ? (" ERROR: " + stream.getErrorText()).c_str() : "");
                std::printf("%12.0f rows/s\n%12.1f MB/s\n%12.2f reader thread CPU seconds\n", count / wall,
                            bytes / wall / 1e6, process - consumer);
                // The exit status is 0 only when every generated row came back.
                status = count == uint64_t(rows) ? 0 : 1;
            }
        }
        RHSAgentSyncTable::destroyInstance();
        logger = nullptr;
    }
    // manager stays -1 if the manager was never forked, or if fork failed.
    if (manager > 0) {
        kill(manager, SIGTERM);
        waitpid(manager, nullptr, 0);
    }
    // The error_code overload makes a failed removal silent instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}
