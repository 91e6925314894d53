#pragma once
// Makes database objects by access module name:
//   "sqlite"   embedded SQLite; the database name is the file path (property
//              "create=1" creates a missing file; otherwise it must exist)
//   "mariadb"  MariaDB client library; server host, user, password, database
//              name, property "port=N"
//   "odbc"     ODBC driver manager with the T-SQL dialect; the server is a data
//              source name, or a connection string when it contains "="
//   "odbc/sqlite", "odbc/mariadb": ODBC with that dialect (drivers of those
//              databases, for testing the ODBC path)
// Properties are "key=value" pairs separated by ";". An unknown module gives an
// invalid database whose status says why.
#include <string>

#include "platform/db/RWDBDatabase.h"

class RWDBManager {
public:
    static RWDBDatabase database(const std::string& accessModule, const std::string& server, const std::string& user,
                                 const std::string& password, const std::string& databaseName,
                                 const std::string& properties = std::string());
    // The value of key in a properties text, or empty.
    static std::string property(const std::string& properties, const std::string& key);
};
