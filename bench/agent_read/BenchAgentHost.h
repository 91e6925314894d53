// The bench table and the korvagent manager that serves it, shared by the
// agent read benchmarks.
#pragma once

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sqlite3.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace benchhost {

// A table t (id, amount, name, at) of the given number of rows in the file.
inline bool makeTable(const std::string& file, long rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE t (id INTEGER PRIMARY KEY, amount DECIMAL(12,2), name VARCHAR(40), at DATETIME);"
                 "BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2, ?3, ?4)", -1, &s, nullptr);
    char name[64];
    for (long i = 0; i < rows; ++i) {
        snprintf(name, sizeof name, "customer %ld", i * 7919 % 1000003);
        sqlite3_bind_int64(s, 1, i);
        sqlite3_bind_double(s, 2, double(i % 100000) / 100.0);
        sqlite3_bind_text(s, 3, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, "2024-05-06 07:08:09", -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    bool ok = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Starts korvagent on a free port serving the database; -1 when it fails.
inline pid_t startManager(const std::string& db, uint16_t* port)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        execl(KORVAGENT_PATH, KORVAGENT_PATH, "--port", "0", "--database", db.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    unsigned n = 0;
    sscanf(line.c_str(), "port %u", &n);
    *port = uint16_t(n);
    return pid;
}

} // namespace benchhost
