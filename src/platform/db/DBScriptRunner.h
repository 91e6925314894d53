#pragma once
// Runs a schema script: statements separated by ";" at the end of a line,
// lines starting with "--" ignored. Stops at the first failing statement.
#include <string>
#include <vector>

#include "platform/db/RWDBConnection.h"

class DBScriptRunner {
public:
    static std::vector<std::string> split(const std::string& script);
    // On failure, failedStatement (when given) receives the statement's text.
    static RWDBStatus run(RWDBConnection& connection, const std::string& script,
                          std::string* failedStatement = nullptr);
};
