#pragma once
// Creates a fresh repository of a database type from the schema scripts under
// resources/schema (built into the program): for SARVEX_QTL a new database
// file (relative names lie in the data directory, as for the pool), for MYSQL
// a new database on the server, for MS_SQL the tables in the data source's
// existing database. An existing file or database is refused.
#include <string>

#include "app/korvessa2_0/core/repository/DBType.h"

class RepositorySetup {
public:
    static bool create(DBType type, const std::string& server, const std::string& user, const std::string& password,
                       const std::string& databaseName, const std::string& port, std::string& error);
    // Where the pool finds a SARVEX_QTL repository file of this name.
    static std::string repositoryFile(const std::string& databaseName);
};
