#pragma once
// Shared helpers of the repository tests: the test MariaDB server from the
// environment (KORVESSA_TEST_MARIADB=host:port, KORVESSA_TEST_MARIADB_USER,
// KORVESSA_TEST_REQUIRE_MARIADB=1 makes a missing server a failure rather than
// a skip), unique names so that parallel tests never share a database, and
// fresh repositories made from the schema scripts.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/RWDBDatabase.h"

namespace korvtest {

struct MariaDbServer {
    std::string host;
    unsigned port = 0;
    std::string user;
    std::string password;
    std::string portText() const { return std::to_string(port); }
    std::string properties() const { return "port=" + portText(); }
};

// True with the server's address; false with the reason.
bool mariaDbServer(MariaDbServer& out, std::string& why);
bool mariaDbRequired();

// A name no other test process uses: prefix, process id, a counter and time.
std::string uniqueName(const std::string& prefix);
// A path in the temporary directory that does not exist yet.
std::string freshFilePath(const std::string& prefix);

// Fresh repository created from the schema of the back end ("sqlite" file,
// "mariadb" database); returns false with the reason.
bool createSqliteRepository(std::string& path, std::string& error);
bool createMariaDbRepository(const MariaDbServer& server, std::string& databaseName, std::string& error);
// An empty MariaDB database (no schema).
bool createMariaDbDatabase(const MariaDbServer& server, std::string& databaseName, std::string& error);
void dropMariaDbDatabase(const MariaDbServer& server, const std::string& databaseName);

// Runs SQL statements on an SQLite file (an agent's test database); a failure
// fails the calling test with SQLite's message.
void execSqliteFile(const std::string& path, const std::string& sql);

} // namespace korvtest

// Declares `server` and skips the test, or fails it when the test command
// requires MariaDB, when no server address is given.
#define KORV_NEED_MARIADB(server)                                                                                      \
    korvtest::MariaDbServer server;                                                                                    \
    do {                                                                                                               \
        std::string why_;                                                                                              \
        if (!korvtest::mariaDbServer(server, why_)) {                                                                  \
            if (korvtest::mariaDbRequired())                                                                           \
                FAIL() << why_;                                                                                        \
            GTEST_SKIP() << why_;                                                                                      \
        }                                                                                                              \
    } while (0)
