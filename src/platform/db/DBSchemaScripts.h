#pragma once
// The repository schema scripts of resources/schema, built into the program:
// "sqlite", "mariadb" and "mssql". Empty for any other name.
#include <string>

class DBSchemaScripts {
public:
    static std::string text(const std::string& backend);
};
