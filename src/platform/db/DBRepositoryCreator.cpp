/*
 * Builds a new repository and fills it from the schema script of its dialect. create picks its
 * path by access module. For sqlite it checks that the file is new and opens it with create=1. For
 * mariadb it first connects to the server without a database and creates one. Any other module
 * uses the named database as it is. Every path ends in runSchema, which runs the script statement
 * by statement on one connection and reports the first failure.
 */
#include "platform/db/DBRepositoryCreator.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/db/DBSchemaScripts.h"
#include "platform/db/DBScriptRunner.h"
#include "platform/db/RWDBManager.h"
#include "platform/db/detail/Renderer.h"

namespace {
std::string describe(const RWDBStatus& s)
{
    // Example: message "Error", vendor code 42 and vendor text "bad" give "Error: (42) bad"; when
    // neither vendor part is set, only the message is returned.
    std::string out = s.message();
    if (s.vendorError1() || !s.vendorMessage1().empty())
        out += ": (" + std::to_string(s.vendorError1()) + ") " + s.vendorMessage1();
    return out;
}

bool runSchema(RWDBDatabase db, std::string& error)
{
    RWDBConnection c = db.connection();
    if (!c.isValid()) {
        error = "Could not connect: " + describe(c.status());
        return false;
    }
    std::string script =
        DBSchemaScripts::text(std::strcmp(db.dialect().name(), "tsql") == 0 ? "mssql" : db.dialect().name());
    std::string failed;
    RWDBStatus s = DBScriptRunner::run(c, script, &failed);
    if (!s.isSuccess()) {
        error = "Schema statement failed: " + describe(s) + " in: " + failed;
        return false;
    }
    return true;
}
} // namespace

bool DBRepositoryCreator::create(const std::string& accessModule, const std::string& server, const std::string& user,
                                 const std::string& password, const std::string& databaseName,
                                 const std::string& properties, std::string& error)
{
    if (accessModule == "sqlite") {
        struct stat st;
        if (databaseName.empty()) {
            error = "No database file named";
            return false;
        }
        // Any file that stat finds counts as existing, so an older database file is never
        // overwritten.
        if (::stat(databaseName.c_str(), &st) == 0) {
            error = "Database file " + databaseName + " exists already";
            return false;
        }
        // Example: properties "a=1" become "a=1;create=1", and empty properties become just
        // "create=1".
        std::string props = properties.empty() ? "create=1" : properties + ";create=1";
        return runSchema(RWDBManager::database("sqlite", server, user, password, databaseName, props), error);
    }
    if (accessModule == "mariadb") {
        // executeSql binds no values, so the name is placed in the statement text between
        // backquotes, which is why it must first pass the plain-identifier check.
        if (!rwdb::isPlainIdentifier(databaseName)) {
            error = "Invalid database name '" + databaseName + "'";
            return false;
        }
        // The empty database name connects to the server alone, since the new database does not
        // exist yet.
        RWDBDatabase server0 = RWDBManager::database("mariadb", server, user, password, "", properties);
        RWDBConnection c = server0.connection();
        if (!c.isValid()) {
            error = "Could not connect: " + describe(c.status());
            return false;
        }
        RWDBResult r = c.executeSql("CREATE DATABASE `" + databaseName + "` CHARACTER SET utf8mb4");
        if (!r.status.isSuccess()) {
            error = "Could not create database " + databaseName + ": " + describe(r.status);
            return false;
        }
        // A new database handle with the new name runs the schema; the server connection above is
        // not reused for it.
        return runSchema(RWDBManager::database("mariadb", server, user, password, databaseName, properties), error);
    }
    RWDBDatabase db = RWDBManager::database(accessModule, server, user, password, databaseName, properties);
    if (!db.isValid()) {
        error = describe(db.status());
        return false;
    }
    return runSchema(db, error);
}
