#include "agent/DatabaseFileCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "agent/AgentDatabase.h"

std::string databaseFileProblem(const std::string& file)
{
    // SQLite's own words for a missing file ("unable to open database file")
    // do not say which: the file system's do.
    struct stat status;
    if (stat(file.c_str(), &status) != 0)
        return "the database file " + file + " cannot be found: " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "the database file " + file + " is not a regular file";
    AgentDatabase database;
    std::vector<std::pair<std::string, bool>> tables;
    if (!database.open(file) || !database.listTables(&tables))
        return database.error();
    return std::string();
}
