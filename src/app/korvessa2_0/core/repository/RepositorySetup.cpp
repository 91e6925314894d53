/*
 * Picks the creator's driver for each database type and resolves where a SARVEX_QTL file lives;
 * the creator builds the repository and reports any failure through the error string.
 */
#include "app/korvessa2_0/core/repository/RepositorySetup.h"

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "platform/db/DBRepositoryCreator.h"

std::string RepositorySetup::repositoryFile(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return name;
    ServerConfig* config = ServerConfig::getInstance();
    std::string dir = config ? config->getDataDirectory() : std::string();
    if (dir.empty())
        return name;
    // With data directory "/srv/data" and name "r.db" the result is "/srv/data/r.db"; a directory
    // already ending in '/' gets no second slash.
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool RepositorySetup::create(DBType type, const std::string& server, const std::string& user,
                             const std::string& password, const std::string& databaseName, const std::string& port,
                             std::string& error)
{
    // An empty port passes no properties; port "3306" gives "port=3306".
    std::string properties = port.empty() ? std::string() : "port=" + port;
    switch (type) {
    case DBTypeSarvexQtl:
        return DBRepositoryCreator::create("sqlite", server, user, password, repositoryFile(databaseName), properties,
                                           error);
    case DBTypeMySql:
        return DBRepositoryCreator::create("mariadb", server, user, password, databaseName, properties, error);
    case DBTypeMsSql:
        return DBRepositoryCreator::create("odbc", server, user, password, databaseName, properties, error);
    default:
        error = "Unrecognized database type";
        return false;
    }
}
