#pragma once
// Helpers for tests of repository code: a fresh repository (embedded SQLite
// file or a new database on the test MariaDB server) as a Persistence of its
// own, the log lines written since a mark, and the SQL trace switch.
#include <memory>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "support/TestDatabases.h"

namespace korvtest {

// A fresh repository with the schema and its seed rows.
class TestRepository {
public:
    // kind: "sqlite" or "mariadb". On failure, ok() is false and error() says why.
    TestRepository(const std::string& kind, int32_t maxConnections, const MariaDbServer* server = nullptr);
    ~TestRepository();

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    Persistence& persistence() { return *persistence_; }
    DBType type() const { return type_; }
    // Runs a fixed statement (test set-up only).
    bool exec(const std::string& sql, std::string* error = nullptr);

private:
    bool ok_ = false;
    std::string error_;
    DBType type_ = DBTypeUnknown;
    std::string path_, database_;
    MariaDbServer server_;
    std::unique_ptr<Persistence> persistence_;
};

// Log lines (their texts, without time stamp, kind and code) written through
// the process-wide logger since the mark.
size_t logMark();
std::vector<std::string> logSince(size_t mark);
// Entries as "INFO text", "ERROR text", "WARNING text".
std::vector<std::string> logEntriesSince(size_t mark);
bool logContains(size_t mark, const std::string& text);

// Switches bit 0x10 of server.trace_flags of the process-wide configuration.
void setSqlTrace(bool on);

} // namespace korvtest

// Declares a TestRepository `repo` of the given kind ("sqlite" / "mariadb");
// skips, or fails under the test command, when MariaDB is not there.
#define KORV_TEST_REPOSITORY(repo, kind, maxConnections)                                                               \
    korvtest::MariaDbServer repo##Server_;                                                                             \
    if (std::string(kind) == "mariadb") {                                                                              \
        std::string why_;                                                                                              \
        if (!korvtest::mariaDbServer(repo##Server_, why_)) {                                                           \
            if (korvtest::mariaDbRequired())                                                                           \
                FAIL() << why_;                                                                                        \
            GTEST_SKIP() << why_;                                                                                      \
        }                                                                                                              \
    }                                                                                                                  \
    korvtest::TestRepository repo(kind, maxConnections, &repo##Server_);                                               \
    ASSERT_TRUE(repo.ok()) << repo.error()
