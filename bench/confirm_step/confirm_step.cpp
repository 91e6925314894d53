// Throughput of the queue-fed confirm-out-of-sync step against the stand-in
// agent korvagent on loopback: two SQLite tables of N rows whose every row
// differs in its text column; N update records go through the record queue
// into the step, which re-reads each row on both sides and writes the
// out-of-sync file. Prints records per second and the time per request.
//
//   confirm_step [records, default 10000]
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/coos/COOS.h"
#include "app/korvessa2_0/compare/oos/COOSQueueInput.h"
#include "app/korvessa2_0/compare/oos/COOSQueueOutput.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/run/plan/WorkItem.h"

namespace {

using Clock = std::chrono::steady_clock;

// Creates table T with IDs 1..rows and NAME set to the text, a space and the ID, in one exec
// through a recursive CTE: rows 3 and text "source" give "source 1", "source 2" and "source 3".
// When the exec fails, it prints SQLite's message and returns false.
bool makeTable(const std::string& file, long rows, const char* text)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return false;
    const std::string sql = "CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME TEXT);"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(rows) + ") INSERT INTO T SELECT i, '" + text + " ' || i FROM n;";
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    // sqlite3_free accepts a null pointer, so this runs whether or not an error message was set.
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// Starts a manager on the database; its port, or 0.
uint16_t startManager(const std::string& database, const std::string& logDir, pid_t* pid)
{
    // The child's standard output goes into this pipe; the parent reads its first line, "port N",
    // to learn which port the manager took after being given port 0.
    int out[2];
    if (pipe(out) != 0)
        return 0;
    // execv takes pointers into these strings, which stay valid because args is not changed after
    // they are taken.
    std::vector<std::string> args = {KORVAGENT_PATH, "--port", "0", "--database", database, "--log-dir", logDir};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    *pid = fork();
    if (*pid == 0) {
        dup2(out[1], 1);
        // After the write end is copied onto stdout, the child closes both original ends, so only
        // stdout holds the pipe.
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, read returns 0 once the child closes stdout or exits, so
    // the loop ends instead of waiting.
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reads one byte at a time until a newline, each wait bounded at 20000 ms; a timeout, end of
    // file or failed read stops early with what was read.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    unsigned port = 0;
    // If the line does not match, the port stays 0, which main treats as failure.
    std::sscanf(line.c_str(), "port %u", &port);
    return uint16_t(port);
}

// A pid of 0 or less is skipped, so a manager that never started (pid still -1) is left alone;
// otherwise it sends SIGTERM and reaps the child.
void stopManager(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Two bytes of v, most significant first: 258 becomes 0x01 0x02.
std::string be16(int v)
{
    return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)};
}

// The row image a row-hash stream reads: key (column 0) and text (column 1).
std::string image(long key, const std::string& text)
{
    const std::string k = std::to_string(key);
    // Count 2, column numbers 0 and 1, the two lengths, then the key and the text: key 42 with
    // "source 42" gives lengths 2 and 9.
    return be16(2) + be16(0) + be16(1) + be16(int(k.size())) + be16(int(text.size())) + k + text;
}

// Both connections differ only in the port; each names the same user.
QVConnection connectionTo(uint16_t port)
{
    QVConnection connection;
    connection.setMgrName("127.0.0.1");
    connection.setPort(port);
    connection.setType("sarvex");
    connection.setAttribute(QVConnection::Username, "bench");
    return connection;
}

} // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 10000;
    char pattern[] = "/tmp/korv-confirm-step-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    // The last argument 0 keeps any QVSERRLOG already set in the environment.
    setenv("QVSERRLOG", (dir + "/qvserr.log").c_str(), 0);
    int status = 1;
    pid_t sourceManager = -1, targetManager = -1;
    {
        // The global logger points at this local object; it is reset to null at the end of the
        // block, before quiet is destroyed.
        Logger quiet(nullptr, 0);
        logger = &quiet;
        RHSAgentSyncTable::instance(1);
        std::printf("generating %ld rows per side...\n", records);
        const std::string sourceDb = dir + "/source.db", targetDb = dir + "/target.db";
        uint16_t sourcePort = 0, targetPort = 0;
        if (makeTable(sourceDb, records, "source") && makeTable(targetDb, records, "target")) {
            sourcePort = startManager(sourceDb, dir, &sourceManager);
            targetPort = startManager(targetDb, dir, &targetManager);
        }
        // Managers start only when both tables were made, and a port of 0 on either side skips the
        // run.
        if (sourcePort != 0 && targetPort != 0) {
            QVColumn id("ID"), name("NAME");
            id.setFormat(QVFormat::Number);
            name.setFormat(QVFormat::String);
            QVComparePair pair;
            pair.setName("bench");
            pair.setSrcSchemaName("main");
            pair.setSrcTableName("T");
            pair.setTargSchemaName("main");
            pair.setTargTableName("T");
            pair.getKeyColumnPairs().append(QVColumnPair(id, id));
            pair.getLiteralColumnPairs().append(QVColumnPair(name, name));
            WorkItem item(pair);
            item.setSrcConnection(connectionTo(sourcePort));
            item.setTargConnection(connectionTo(targetPort));
            item.setRunId(RunID(1, 1, 1));

            COOSQueueOutput queue;
            COOSFileOutput output(dir + "/bench.oos", false);
            output.open();
            COOS step(item, TableInfo("T"), TableInfo("T"), "", false);
            const auto start = Clock::now();
            // Records are written to the queue only after the step has started on it and on the
            // file output.
            if (step.start(COOSQueueInput(queue), output)) {
                const int64_t now = int64_t(std::time(nullptr));
                // Each record pairs the same key with differing texts, so every record is out of
                // sync.
                for (long k = 1; k <= records; ++k) {
                    const std::string s = image(k, "source " + std::to_string(k));
                    const std::string t = image(k, "target " + std::to_string(k));
                    queue.write(1, 1, 0, now, RowBuffer(s.data(), int32_t(s.size()), 0),
                                RowBuffer(t.data(), int32_t(t.size()), 0), 0);
                }
                // A record with empty buffers and a last argument of 1 follows the updates; the
                // step is then waited on before the clock is read.
                queue.write(1, 1, 0, now, RowBuffer(), RowBuffer(), 1);
                step.wait();
                const double secs = std::chrono::duration<double>(Clock::now() - start).count();
                const uint64_t done = step.getCounts();
                std::printf("records confirmed: %llu (errors %d, out of sync %llu)\n", (unsigned long long)done,
                            step.getErrorCount(), (unsigned long long)step.getTotals());
                std::printf("records/s: %.0f\n", secs > 0 ? double(done) / secs : 0.0);
                // Each record takes a read on both sides, so the time is split over two requests
                // per record: 10000 records in 2 s give 100 us per request.
                std::printf("time per request: %.1f us\n", done > 0 ? secs * 1e6 / double(2 * done) : 0.0);
                // Success needs no errors and a count equal to the records written.
                status = step.getErrorCount() == 0 && done == uint64_t(records) ? 0 : 1;
            }
            output.close();
        } else {
            std::fprintf(stderr, "could not start the agent managers\n");
        }
        RHSAgentSyncTable::destroyInstance();
        logger = nullptr;
    }
    // Both managers are stopped even when the run failed; a pid still at -1 is skipped.
    stopManager(sourceManager);
    stopManager(targetManager);
    std::error_code ignored;
    // The error_code overload of remove_all reports a failure there instead of throwing.
    std::filesystem::remove_all(dir, ignored);
    return status;
}
