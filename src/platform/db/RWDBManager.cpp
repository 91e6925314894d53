/*
 * Turns an access-module name and connection details into an RWDBDatabase by filling a fresh
 * DatabaseImpl with a matching dialect and back end. The port property is checked before any back
 * end is made. A bad port or an unknown module gives a database that has no back end and whose
 * status carries the reason. The password is kept as the secret that RWDBDatabase::connection()
 * scrubs from statuses.
 */
#include "platform/db/RWDBManager.h"

#include <cstdlib>

#include "platform/db/detail/DatabaseImpl.h"
#include "platform/db/mariadb/MariaDbBackend.h"
#include "platform/db/mariadb/MariaDbDialect.h"
#include "platform/db/odbc/OdbcBackend.h"
#include "platform/db/odbc/TSqlDialect.h"
#include "platform/db/sqlite/SqliteBackend.h"
#include "platform/db/sqlite/SqliteDialect.h"

std::string RWDBManager::property(const std::string& properties, const std::string& key)
{
    size_t start = 0;
    // The loop uses <= so that a trailing empty item is still visited, and it ends once start
    // passes the end of the text. For "a=1;port=5" and the key port, the first item "a=1" is
    // skipped, then "port=5" splits at 4 and gives "5".
    while (start <= properties.size()) {
        size_t end = properties.find(';', start);
        if (end == std::string::npos)
            end = properties.size();
        std::string item = properties.substr(start, end - start);
        size_t eq = item.find('=');
        // The key must match exactly, with no trimming, so " port=5" does not match port. Items
        // without "=" are skipped, and the first match wins over later repeats.
        if (eq != std::string::npos && item.substr(0, eq) == key)
            return item.substr(eq + 1);
        start = end + 1;
    }
    return {};
}

RWDBDatabase RWDBManager::database(const std::string& accessModule, const std::string& server, const std::string& user,
                                   const std::string& password, const std::string& databaseName,
                                   const std::string& properties)
{
    auto impl = std::make_shared<rwdb::DatabaseImpl>();
    impl->secret = password;
    std::string port = property(properties, "port");
    if (!port.empty()) {
        char* end = nullptr;
        long p = std::strtol(port.c_str(), &end, 10);
        // Rejects trailing characters, zero, negatives and values above 65535, so "80x" and "0"
        // both fail.
        if (*end != '\0' || p <= 0 || p > 65535) {
            impl->status = RWDBStatus(RWDBStatus::invalidUsage, "Invalid port '" + port + "'");
            return RWDBDatabase(impl);
        }
    }
    if (accessModule == "sqlite") {
        impl->dialect = std::make_shared<SqliteDialect>();
        // Only the exact value "1" for create turns creation on.
        impl->backend = std::make_unique<SqliteBackend>(databaseName, property(properties, "create") == "1");
    } else if (accessModule == "mariadb") {
        impl->dialect = std::make_shared<MariaDbDialect>();
        // An absent port is passed as 0.
        impl->backend = std::make_unique<MariaDbBackend>(server, user, password, databaseName,
                                                         port.empty() ? 0 : std::atoi(port.c_str()));
    } else if (accessModule == "odbc" || accessModule == "odbc/sqlite" || accessModule == "odbc/mariadb") {
        if (accessModule == "odbc")
            impl->dialect = std::make_shared<TSqlDialect>();
        else if (accessModule == "odbc/sqlite")
            impl->dialect = std::make_shared<SqliteDialect>();
        else
            impl->dialect = std::make_shared<MariaDbDialect>();
        // The port text goes into the connection string as given, after the check above.
        impl->backend =
            std::make_unique<OdbcBackend>(OdbcBackend::connectionString(server, user, password, databaseName, port));
    } else {
        impl->status = RWDBStatus(RWDBStatus::notConnected, "Unknown access module '" + accessModule + "'");
    }
    return RWDBDatabase(impl);
}
