#pragma once
// Creates a fresh repository from the built-in schema script of its back end:
// for "sqlite" a new database file (an existing file is refused), for
// "mariadb" a new database on the server (an existing one is refused), for
// the ODBC modules the schema inside the data source's existing, empty
// database. Arguments as for RWDBManager::database.
#include <string>

class DBRepositoryCreator {
public:
    static bool create(const std::string& accessModule, const std::string& server, const std::string& user,
                       const std::string& password, const std::string& databaseName, const std::string& properties,
                       std::string& error);
};
