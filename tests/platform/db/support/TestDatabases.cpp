/*
 * Gives the database tests their MariaDB server address from the environment, collision-free names
 * and temporary paths, and fresh SQLite or MariaDB repositories. MariaDB databases are made and
 * dropped over a server-level connection that names no database. SQL is run on an SQLite file
 * directly through the sqlite3 library.
 */
#include "support/TestDatabases.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <sqlite3.h>

#include "platform/db/DBRepositoryCreator.h"
#include "platform/db/RWDBManager.h"

namespace korvtest {

bool mariaDbServer(MariaDbServer& out, std::string& why)
{
    const char* addr = std::getenv("KORVESSA_TEST_MARIADB");
    if (!addr || !*addr) {
        why = "KORVESSA_TEST_MARIADB (host:port of the test MariaDB server) is not set; "
              "run the tests through scripts/test";
        return false;
    }
    std::string a(addr);
    // The last colon splits host from port, so a host that itself holds colons keeps all of them.
    // A port that is not a number turns into 0 through atoi.
    size_t colon = a.rfind(':');
    if (colon == std::string::npos) {
        why = "KORVESSA_TEST_MARIADB must be host:port, not '" + a + "'";
        return false;
    }
    out.host = a.substr(0, colon);
    out.port = static_cast<unsigned>(std::atoi(a.c_str() + colon + 1));
    const char* user = std::getenv("KORVESSA_TEST_MARIADB_USER");
    // An unset or empty user falls back to root. An unset password becomes empty.
    out.user = user && *user ? user : "root";
    const char* pw = std::getenv("KORVESSA_TEST_MARIADB_PASSWORD");
    out.password = pw ? pw : "";
    return true;
}

bool mariaDbRequired()
{
    const char* v = std::getenv("KORVESSA_TEST_REQUIRE_MARIADB");
    return v && std::string(v) == "1";
}

std::string uniqueName(const std::string& prefix)
{
    // The atomic counter keeps names distinct between threads of one process, and the pid keeps
    // them distinct between processes. For example, prefix "korv_t" in process 4242 on its first
    // call gives "korv_t_4242_0_" followed by the last eight digits of the current epoch
    // milliseconds.
    static std::atomic<unsigned> counter{0};
    auto t = std::chrono::system_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(t % 100000000);
}

std::string freshFilePath(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + uniqueName(prefix) + ".db";
}

bool createSqliteRepository(std::string& path, std::string& error)
{
    path = freshFilePath("korv_repo");
    return DBRepositoryCreator::create("sqlite", "", "", "", path, "", error);
}

bool createMariaDbRepository(const MariaDbServer& s, std::string& databaseName, std::string& error)
{
    databaseName = uniqueName("korv_t");
    return DBRepositoryCreator::create("mariadb", s.host, s.user, s.password, databaseName, s.properties(), error);
}

bool createMariaDbDatabase(const MariaDbServer& s, std::string& databaseName, std::string& error)
{
    databaseName = uniqueName("korv_t");
    // The empty database name connects to the server itself, because the database to be made does
    // not exist yet.
    RWDBDatabase db = RWDBManager::database("mariadb", s.host, s.user, s.password, "", s.properties());
    RWDBConnection c = db.connection();
    if (!c.isValid()) {
        error = c.status().message() + ": " + c.status().vendorMessage1();
        return false;
    }
    // The name is enclosed in backticks and the character set is fixed to utf8mb4.
    RWDBResult r = c.executeSql("CREATE DATABASE `" + databaseName + "` CHARACTER SET utf8mb4");
    if (!r.status.isSuccess()) {
        error = r.status.vendorMessage1();
        return false;
    }
    return true;
}

void dropMariaDbDatabase(const MariaDbServer& s, const std::string& databaseName)
{
    // An empty name means nothing was made, so no connection is opened. Connection and drop
    // failures are ignored.
    if (databaseName.empty())
        return;
    RWDBDatabase db = RWDBManager::database("mariadb", s.host, s.user, s.password, "", s.properties());
    RWDBConnection c = db.connection();
    if (c.isValid())
        c.executeSql("DROP DATABASE IF EXISTS `" + databaseName + "`");
}

void execSqliteFile(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's buffer. The file is closed
    // before the assertion, so a failing assertion, which returns from this function, leaves no
    // handle open.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

} // namespace korvtest
